// Helpers of the end-to-end tests of the insurance screens: the insurance window opened from
// the case window's button, its controls by bound field, the entries of an order in vv.
#pragma once

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sheet_print_fixture.h"
#include "platform/base/picture.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::e2e {

// The printer list is empty, so the system printer is the PDF printer in the working directory.
class InsuranceTest : public SheetPrintTest {
public:
    using E2eTest::topText;
    using E2eTest::topTitle;

    static constexpr const char* kTitle1042 =
        "Versicherungsanschreiben zu Auftrag   1042 / Verstorbener: Hinrichs, Else / Auftraggeber: Hinrichs, Karin";

    static std::shared_ptr<xbp::XbpDialog> top() { return std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop()); }
    static rdd::WorkArea& copy() { return rdd::workspace().area(12); }
    // The control of the insurance form bound to a field of the work copy.
    // "&b_b_g" names the field a currency variable holds.
    static xbp::XbpPtr entry(const std::string& field) {
        auto t = top();
        const std::string name = field.starts_with("&") ? trim(vars::get(field.substr(1)).str()) : field;
        return t ? t->childFromName(Value(copy().fieldPos(name))) : nullptr;
    }
    static std::string paidField() { return "&b_b_g"; }
    // The shown text of an entry of the insurance form, trimmed.
    static std::string shownIn(const std::string& field) {
        auto sle = std::dynamic_pointer_cast<xbp::XbpSLE>(entry(field));
        if (!sle) return "<no control>";
        return trim(sle->editBuffer());
    }
    static std::string sumShown() {
        auto sle = std::dynamic_pointer_cast<xbp::XbpSLE>(xbp::partOf(vars::get("oSle1")));
        return sle ? trim(sle->editBuffer()) : "<no sum>";
    }
    static std::string trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
    }
    static std::string rowText(const char* field) {
        Value v = copy().fieldGet(copy().fieldPos(field));
        return v.isChar() ? trim(v.str()) : std::string();
    }
    // Opens the insurance screen of the case shown.
    static void openInsurance(xbp::ScriptedUser& s) { press(s, "Versicherungen"); }
    // A button of the insurance window by caption.
    static void pressIn(xbp::ScriptedUser& s, const std::string& caption) {
        s.click([caption] {
            auto b = button(caption, top());
            if (!b) throw std::runtime_error("no button " + caption);
            return b;
        });
    }
    // Makes a vv record of the list the current row, as a click on it would.
    static void goToRow(xbp::ScriptedUser& s, uint32_t rec) {
        s.check([rec] {
            copy().goTo(rec);
            copy().skip(0);
        });
    }
    // Removes the entry of a row with "Löschen", answering the question with Yes.
    static void removeRow(xbp::ScriptedUser& s, uint32_t rec) {
        goToRow(s, rec);
        pressIn(s, "Löschen"_cp);
        s.answer(6);
    }
    // Moves to an entry of the form with Tab from the code field (as a user would), types
    // a text (numbers with a decimal comma) and leaves with the given key.
    static void typeInto(xbp::ScriptedUser& s, const std::string& field, const std::string& text, int leaveKey = 9) {
        static const std::vector<std::string> order = {"VERSKZ", "NAME1", "NAME2", "STRASSE", "PLZ_ORT",
                                                       "ERF_DATUM", "BEZ_AM", "&p_b_g", "&p_b_gh", "&b_b_g"};
        s.check([] { xbp::SetAppFocus(entry("VERSKZ")); });
        const auto at = std::find(order.begin(), order.end(), field);
        for (auto it = order.begin(); it != at && it != order.end(); ++it) s.key(9);
        if (field != "VERSKZ" && field != "NAME1") s.key(25);
        s.type(text).key(leaveKey);
    }

    struct Entry {
        uint32_t recno;
        double order;
        std::string bb, code, name1;
        double paid;
    };
    // The visible vv records of an order, in record order.
    std::vector<Entry> entries(double order) {
        std::vector<Entry> out;
        settings().deleted = true;
        withTable("vv", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1)) {
                if (a.fieldGet(a.fieldPos("AUFTRNR")).n() != order) continue;
                out.push_back({a.recNo(), order, trimmed(a.fieldGet(a.fieldPos("BB"))),
                               trimmed(a.fieldGet(a.fieldPos("VERSKZ"))), trimmed(a.fieldGet(a.fieldPos("NAME1"))),
                               a.fieldGet(a.fieldPos("BEZ_BETREU")).n()});
            }
        });
        return out;
    }
    // The case window starts on this order.
    void startOn(double order) {
        withTable("mwstdat", [&](rdd::WorkArea& a) {
            a.goTop();
            a.fieldPut(a.fieldPos("PUBAUF"), Value(strN(order, 6, 0)));
            a.commit();
        });
    }
    // Entries appended to vv before the program runs: {bb, code, paid EUR}.
    struct NewEntry {
        std::string bb, code;
        double paid = 0;
    };
    void addEntries(double order, const std::vector<NewEntry>& list) {
        for (const NewEntry& n : list)
            appendRecord("vv", {{"AUFTRNR", Value(order)}, {"BB", Value(n.bb)}, {"VERSKZ", Value(n.code)},
                                {"NAME1", Value("Kasse " + n.code)}, {"BEZ_BETREU", Value(n.paid)},
                                {"BEZ_BETRAG", Value(roundHalfAway(n.paid * 1.95583, 2))}});
    }
    // The window's close control.
    static void closeInsurance(xbp::ScriptedUser& s) {
        s.closeWindow([] { return xbp::XbpPtr(top()); });
    }
    // Makes a default table anew with one column redefined as `header` (a field definition
    // of the text form) or, when `header` is empty, without that column and its values.
    void remakeTable(const std::string& table, const std::string& field, const std::string& header) {
        std::ifstream in(std::string(ZEV_SOURCE_DIR) + "/install/default/" + table + ".txt");
        std::string out;
        long column = -1;
        for (std::string line; std::getline(in, line); out += line + "\n") {
            if (line.empty() || line[0] == '#') continue;
            if (column >= 0 && !header.empty()) continue;  // redefined: the values stay
            const bool deleted = line.starts_with("*\t");
            std::vector<std::string> cells;
            std::istringstream split(deleted ? line.substr(2) : line);
            for (std::string c; std::getline(split, c, '\t');) cells.push_back(c);
            if (column < 0) {
                const auto it = std::find_if(cells.begin(), cells.end(),
                                             [&](const std::string& c) { return c.starts_with(field + ":"); });
                if (it == cells.end()) throw std::runtime_error(table + " has no field " + field);
                column = it - cells.begin();
            }
            if (!header.empty()) cells[column] = header;
            else if (column < static_cast<long>(cells.size())) cells.erase(cells.begin() + column);
            line = deleted ? "*\t" : "";
            for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
        }
        const std::string folder = dir() + "/remade";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + table + ".txt") << out;
        rdd::makeTablesFromText(folder, dir());
        std::filesystem::remove_all(folder);
    }
    bool workCopyExists(const std::string& name = "v_1042.dbf") const {
        return ::access((dir() + "/" + name).c_str(), F_OK) == 0;
    }
};

}  // namespace zev::e2e

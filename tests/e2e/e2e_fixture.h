// Fixture of the end-to-end tests: a fresh working directory made from install/default (as
// `zevtool mkdata` makes it), every subsystem registered, an 800 x 600 offscreen desktop, and
// MAIN run under a scripted user. Helpers reach the case window's controls by field name and
// read the tables after the program has ended.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cases/cases.h"
#include "editctl/editctl.h"
#include "masks/masks.h"
#include "masks/ovdialog.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/macro.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpbrowse.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpclipboard.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpregister.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"
#include "register_all.h"
#include "start/start_functions.h"
#include "start/startup.h"

namespace zev::e2e {

using namespace zev::literals;

class E2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zev_e2e_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir_);
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        xbp::ensureApp();
        registerEverything();
        setErrorHandler(nullptr);
        resetSettings();
        // The date format the executable sets before MAIN (the start-up's index of the
        // appointments is built with it).
        setDateFormat("dd.mm.yyyy");
        setCentury(true);
        xbp::resetEventState();
        xbp::setDesktopSize({800, 600});
        rdd::workspace().closeAll();
    }
    void TearDown() override {
        xbp::ScriptedUser::uninstall();
        rdd::workspace().closeAll();
        for (int n = 1; n <= 30; ++n) rdd::workspace().area(n).notifier().reset();
        rdd::workspace().select(1);
        vars::releaseAll();
        xbp::resetEventState();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
        std::error_code ec;
        if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir_, ec);
        else std::fprintf(stderr, "working directory kept: %s\n", dir_.c_str());
    }

    const std::string& dir() const { return dir_; }

    // Runs the program with the script until it ends; answers how: "quit" (the exit was
    // confirmed), "done" (the script ran out while the program waited for input).
    std::string runProgram(xbp::ScriptedUser& script) {
        script.install();
        std::string how = "returned";
        try {
            MAIN();
        } catch (const QuitProgram&) {
            how = "quit";
        } catch (const xbp::ScriptExhausted&) {
            how = "done";
        }
        xbp::ScriptedUser::uninstall();
        start::closeAllTables();
        vars::releaseAll();
        xbp::resetEventState();
        return how;
    }

    // The script's end: Esc in the case window and Yes to "Bestätigen mit J?".
    static void quit(xbp::ScriptedUser& s) { s.key(27).answer(6); }

    // ---- the running case window --------------------------------------------------------
    static std::shared_ptr<masks::OVDialog> caseWindow() {
        Value w = vars::get("oBestMaske");
        return w.isObject() ? std::dynamic_pointer_cast<masks::OVDialog>(w.obj()) : nullptr;
    }
    static rdd::WorkArea& cases() { return rdd::workspace().area(1); }
    // The bound control of a field of best in the case window (or in another window).
    static xbp::XbpPtr control(const std::string& field, xbp::XbpPtr in = nullptr) {
        if (!in) in = caseWindow();
        return in ? in->childFromName(Value(cases().fieldPos(field))) : nullptr;
    }
    // The shown text without leading and trailing blanks.
    static std::string shown(const std::string& field, xbp::XbpPtr in = nullptr) {
        auto sle = std::dynamic_pointer_cast<xbp::XbpSLE>(control(field, in));
        if (!sle) return "<no control>";
        std::string s = sle->editBuffer();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
    }
    // The current case's field, trimmed.
    static std::string caseText(const std::string& field) {
        Value v = cases().fieldGet(cases().fieldPos(field));
        std::string s = v.isChar() ? v.str() : std::string();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static double caseNumber() {
        Value v = cases().fieldGet(cases().fieldPos("AUFTRNR"));
        return v.isNum() ? v.n() : -1;
    }
    // A push button of the case mask by its caption (without "~").
    static xbp::XbpPtr button(const std::string& caption, xbp::XbpPtr in = nullptr) {
        if (!in) in = caseWindow();
        std::function<xbp::XbpPtr(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) -> xbp::XbpPtr {
            for (const auto& c : p->childList()) {
                if (auto b = std::dynamic_pointer_cast<xbp::XbpButtonBase>(c)) {
                    const Value& cap = b->caption();
                    if (cap.isChar() && xbp::stripTilde(cap.str()) == caption) return c;
                }
                if (auto f = walk(c)) return f;
            }
            return nullptr;
        };
        return in ? walk(in) : nullptr;
    }
    // A click on a shown row of a browse (1: the top row), in its first column's cells, and
    // the mouse wheel over it (notches > 0: up).
    static void clickRow(xbp::ScriptedUser& s, std::function<xbp::XbpBrowsePtr()> browse, int row) {
        s.check([browse, row] {
            xbp::XbpBrowsePtr b = browse();
            if (!b || !b->getColumn(1)) throw std::runtime_error("no browse to click");
            xbp::XbpPtr area = b->getColumn(1)->dataArea();
            const Value r = b->getColumn(1)->dataArea()->cellRect(row);
            if (!r.isArray()) throw std::runtime_error("the browse shows no row " + std::to_string(row));
            xbp::sendNativeClick(area, {static_cast<int>((r.at(1).n() + r.at(3).n()) / 2),
                                        static_cast<int>((r.at(2).n() + r.at(4).n()) / 2)});
        });
    }
    // The text a browse shows in a column for a record (blanks around it removed).
    static std::string listed(const xbp::XbpBrowsePtr& b, int column, uint32_t recNo) {
        for (int r = 1; b && r <= b->rowCount(); ++r) {
            if (b->rowPhyPos(r) != static_cast<int>(recNo)) continue;
            const std::string& t = b->getColumn(column)->cell(r).text;
            const size_t from = t.find_first_not_of(' '), to = t.find_last_not_of(' ');
            return from == std::string::npos ? std::string() : t.substr(from, to - from + 1);
        }
        return "<not shown>";
    }
    static void wheel(xbp::ScriptedUser& s, std::function<xbp::XbpBrowsePtr()> browse, int notches) {
        s.wheel([browse] { return xbp::XbpPtr(browse()); }, notches);
    }
    // Clicks a button of the case window (found when the click is made).
    static void press(xbp::ScriptedUser& s, const std::string& caption) {
        s.click([caption] {
            auto b = button(caption);
            if (!b) throw std::runtime_error("no button " + caption);
            return b;
        });
    }
    // The title and the shown texts of the topmost modal window.
    static std::string topTitle() {
        auto t = std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop());
        return t && t->title.isChar() ? t->title.str() : std::string();
    }
    // topText() with the breaks a box makes in a line too wide for the screen taken out (the
    // part before such a break ends with its blank).
    static std::string topTextUnwrapped() {
        std::string text = topText();
        for (size_t at = text.find(" |"); at != std::string::npos; at = text.find(" |", at + 1)) text.erase(at + 1, 1);
        return text;
    }
    static std::string topText() {
        std::string text;
        std::function<void(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) {
            for (const auto& c : p->childList()) {
                if (auto st = std::dynamic_pointer_cast<xbp::XbpStatic>(c); st && st->caption().isChar())
                    text += st->caption().str() + "|";
                walk(c);
            }
        };
        if (xbp::XbpPtr t = xbp::modalTop()) walk(t);
        return text;
    }

    // The first browse in the topmost modal window (the grid of an editor), or none.
    static xbp::XbpBrowsePtr modalGrid() {
        std::function<xbp::XbpBrowsePtr(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) -> xbp::XbpBrowsePtr {
            for (const auto& c : p->childList()) {
                if (auto b = std::dynamic_pointer_cast<xbp::XbpBrowse>(c)) return b;
                if (auto f = walk(c)) return f;
            }
            return nullptr;
        };
        xbp::XbpPtr top = xbp::modalTop();
        return top ? walk(top) : nullptr;
    }
    // The text shown by the entry field that the variable `var` holds.
    static std::string shownVar(const char* var) {
        Value v = vars::get(var);
        auto sle = v.isObject() ? std::dynamic_pointer_cast<xbp::XbpSLE>(v.obj()) : nullptr;
        return sle ? sle->editBuffer() : "<none>";
    }

    // ---- the tables after (or before) a run ---------------------------------------------
    // Opens a table alone in work area 30 (exclusive), runs fn on it, closes it.
    template <class Fn>
    void withTable(const std::string& table, Fn fn) {
        rdd::Workspace& ws = rdd::workspace();
        const int old = ws.currentArea();
        ws.select(30);
        ws.use(false, table, table, false);
        fn(ws.current());
        ws.current().close();
        ws.select(old);
    }
    // Sets a field of the settings table mwstdat.
    void setSetting(const std::string& field, const Value& v) {
        withTable("mwstdat", [&](rdd::WorkArea& a) {
            a.goTop();
            a.fieldPut(a.fieldPos(field), v);
            a.commit();
        });
    }
    // A numeric field of the article `number` in art (0 when there is none).
    double artField(const std::string& number, const std::string& field) {
        Value out;
        withTable("art", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (trimmed(a.fieldGet(1)) == number) out = a.fieldGet(a.fieldPos(field));
        });
        return out.n();
    }
    // The records of a table whose field `key` equals `value` (visible ones only).
    int countWhere(const std::string& table, const std::string& key, double value) {
        int n = 0;
        settings().deleted = true;
        withTable(table, [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (a.fieldGet(a.fieldPos(key)).n() == value) ++n;
        });
        return n;
    }
    // A field of the case `order` in best ("" / 0 when there is no such case).
    Value caseField(double order, const std::string& field) {
        Value out;
        settings().deleted = true;
        withTable("best", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == order) {
                    out = a.fieldGet(a.fieldPos(field));
                    return;
                }
        });
        return out;
    }
    // The stored invoice lines of an order in record order (deleted ones hidden), each as
    // "record:" + rn + kennz + zeile + ":" + description + ":" + EUR amount.
    std::vector<std::string> orderLines(double order) {
        std::vector<std::string> out;
        settings().deleted = true;
        withTable("auftr", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == order)
                    out.push_back(std::to_string(a.recNo()) + ":" + a.fieldGet(a.fieldPos("RN")).str() +
                                  a.fieldGet(a.fieldPos("KENNZ")).str() + a.fieldGet(a.fieldPos("ZEILE")).str() + ":" +
                                  trimmed(a.fieldGet(a.fieldPos("BEZEICH"))) + ":" +
                                  numberText(a.fieldGet(a.fieldPos("BETRAGEU")).n(), 2));
        });
        return out;
    }
    // The sum of the EUR amounts of an order's main invoice lines (invoice number blank or 0),
    // to be checked against the case's stored total.
    double mainInvoiceSum(double order) {
        double sum = 0;
        withTable("auftr", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == order && val(a.fieldGet(a.fieldPos("RN")).str()) == 0)
                    sum += a.fieldGet(a.fieldPos("BETRAGEU")).n();
        });
        return sum;
    }
    // Appends a record to a table before the program runs (fields by name).
    void appendRecord(const std::string& table, const std::vector<std::pair<std::string, Value>>& fields) {
        withTable(table, [&](rdd::WorkArea& a) {
            a.append();
            for (const auto& [name, v] : fields) a.fieldPut(a.fieldPos(name), v);
            a.commit();
        });
    }
    static std::string trimmed(const Value& v) {
        std::string s = v.isChar() ? v.str() : std::string();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

private:
    std::string dir_, old_;
};

}  // namespace zev::e2e

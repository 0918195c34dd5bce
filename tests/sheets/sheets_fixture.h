// Fixture of the sheet tests: a temporary working directory made current, the engine, the
// standard functions and the subsystems below registered, the start-up globals at their start
// values (EUR leading, HP printers), an 800 x 600 desktop, and tables written in the text
// form of the data tool (install/default/FORMAT.md).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editctl/editctl.h"
#include "masks/masks.h"
#include "platform/base/settings.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpstatic.h"
#include <functional>
#include "sheets/sheet_tables.h"
#include "sheets/sheets.h"
#include "start/currency_names.h"
#include "start/globals.h"
#include "start/start_functions.h"

namespace zev::sheets::test {

// The columns of every fixture sheet and parameter table.
inline const char* kSheetStructure =
    "SEITE:C:1:0\tNA:C:1:0\tPROMPT:C:20:0\tTEXT:C:70:0\tTFONT:N:1:0\tBEREICH:C:10:0\t"
    "FELD:C:70:0\tFFONT:N:1:0\tZEILE:N:8:2\tSPALTE:N:8:2";

// One sheet row in the text form.
struct SRow {
    std::string seite, na, prompt, text;
    double tfont = 0;
    std::string bereich, feld;
    double ffont = 0, zeile = 0, spalte = 0;

    std::string line() const {
        auto num = [](double d) {
            std::ostringstream s;
            s << d;
            return s.str();
        };
        std::string first = seite;
        if (first.starts_with("*") || first.starts_with("#")) first = "\\" + first;
        return first + '\t' + na + '\t' + prompt + '\t' + text + '\t' + num(tfont) + '\t' + bereich + '\t' +
               feld + '\t' + num(ffont) + '\t' + num(zeile) + '\t' + num(spalte);
    }
};

// Text row: text in font at row/column.
inline SRow textRow(std::string text, double font, double zeile, double spalte, std::string seite = "") {
    SRow r;
    r.seite = std::move(seite);
    r.na = "t";
    r.text = std::move(text);
    r.tfont = font;
    r.zeile = zeile;
    r.spalte = spalte;
    return r;
}
// Row of a kind with a value: bereich/feld in ffont, label text in tfont.
inline SRow valueRow(std::string seite, std::string na, std::string text, double tfont, std::string bereich,
                     std::string feld, double ffont, double zeile, double spalte) {
    return SRow{std::move(seite), std::move(na), "", std::move(text), tfont, std::move(bereich),
                std::move(feld), ffont, zeile, spalte};
}
// Parameter row: feld := text, prompt and placement.
inline SRow paramRow(std::string feld, std::string text, std::string prompt = "", std::string seite = "P",
                     double zeile = 1) {
    SRow r;
    r.seite = std::move(seite);
    r.prompt = std::move(prompt);
    r.text = std::move(text);
    r.feld = std::move(feld);
    r.zeile = zeile;
    return r;
}

class SheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zev_sheets_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        char buf[PATH_MAX];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        xbp::ensureApp();
        rdd::installTableEngine();
        macro::registerStandardFunctions();
        dev::registerDevFunctions();
        gra::registerGraFunctions();
        editctl::registerEditControls();
        masks::registerMasks();
        start::registerFunctions();
        registerFunctions();
        resetSettings();
        settings().deleted = true;
        setDateFormat("dd.mm.yyyy");
        setCentury(true);
        xbp::resetEventState();
        xbp::setDesktopSize({800, 600});
        rdd::workspace().closeAll();
        rdd::workspace().select(1);
        start::declareStartGlobals();
        start::declareSettingsGlobals();
        start::bindCurrencyFieldNames("E");
        vars::assign("xdmeu", Value("E"));
        vars::assign("xfaktor", Value(1.95583));
        vars::assign("zschl_voll", Value(19.0));
        // the locale of start-up: decimal comma, thousands point
        macro::setLocaleItem(6, "1");
        macro::setLocaleItem(5, "\xD5");
        macro::setLocaleItem(3, ",");
        macro::setLocaleItem(4, ".");
    }
    void TearDown() override {
        xbp::ScriptedUser::uninstall();
        rdd::workspace().closeAll();
        for (int n = 1; n <= 30; ++n) rdd::workspace().area(n).notifier().reset();
        rdd::workspace().select(1);
        vars::releaseAll();
        xbp::resetEventState();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    const std::string& dir() const { return dir_; }

    // Writes tables through the data tool's text form: each entry is {name, text}.
    void makeTables(const std::vector<std::pair<std::string, std::string>>& tables) {
        const std::string src = dir_ + "/text";
        ::mkdir(src.c_str(), 0755);
        for (const auto& [name, text] : tables) std::ofstream(src + "/" + name + ".txt") << text;
        rdd::makeTablesFromText(src, dir_);
        std::system(("rm -rf '" + src + "'").c_str());
    }
    void makeSheet(const std::string& name, const std::vector<SRow>& rows) {
        std::string text = std::string(kSheetStructure) + "\n";
        for (const SRow& r : rows) text += r.line() + "\n";
        makeTables({{name, text}});
    }
    // Copies tables of the default installation (by their text files) into the directory.
    void installDefault(const std::vector<std::string>& names) {
        const std::string src = dir_ + "/text";
        ::mkdir(src.c_str(), 0755);
        for (const auto& n : names) {
            std::ifstream in(std::string(ZEV_SOURCE_DIR) + "/install/default/" + n + ".txt");
            std::ofstream(src + "/" + n + ".txt") << in.rdbuf();
        }
        rdd::makeTablesFromText(src, dir_);
        std::system(("rm -rf '" + src + "'").c_str());
    }
    // A printer table of the default installation.
    void makePrinterTable() { installDefault({"drubef"}); }

    static rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }
    static rdd::WorkArea& open(int n, const std::string& name, std::vector<std::string> indexes = {}) {
        rdd::workspace().select(n);
        rdd::workspace().use(false, name, name, std::nullopt);
        for (const auto& ix : indexes) rdd::workspace().current().orderListAdd(ix);
        rdd::workspace().current().goTop();
        return rdd::workspace().current();
    }

private:
    std::string dir_;
    std::string old_;
};

}  // namespace zev::sheets::test

namespace zev::sheets::test {

// The texts of the static parts of the topmost modal window, each followed by "|".
inline std::string modalText() {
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

}  // namespace zev::sheets::test

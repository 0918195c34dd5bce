// The form directory started from the case window's button: the printer font slots of a
// one-record printer table, the font dialog, the settings and printer-table forms, the
// switch of its table with Inhalt and the definition file pick.
#include "e2e_fixture.h"
#include "station.h"
#include "platform/rt/functions.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/xbplistbox.h"

namespace zev::e2e {
namespace {

class FormDirectory : public E2eTest {
protected:
    static rdd::WorkArea& printer() { return rdd::workspace().area(22); }
    static rdd::WorkArea& forms() { return rdd::workspace().area(17); }
    static std::shared_ptr<xbp::XbpListbox> fontList() {
        std::function<xbp::XbpPtr(const xbp::XbpPtr&)> walk = [&](const xbp::XbpPtr& p) -> xbp::XbpPtr {
            for (const auto& c : p->childList()) {
                if (std::dynamic_pointer_cast<xbp::XbpListbox>(c)) return c;
                if (auto f = walk(c)) return f;
            }
            return nullptr;
        };
        xbp::XbpPtr top = xbp::modalTop();
        return std::dynamic_pointer_cast<xbp::XbpListbox>(top ? walk(top) : nullptr);
    }
    static std::string slot(int field) { return trimmed(printer().fieldGet(field)); }
    static void pressIn(xbp::ScriptedUser& s, const std::string& caption) {
        s.click([caption] {
            auto b = button(caption, xbp::modalTop());
            if (!b) throw std::runtime_error("no button " + caption);
            return b;
        });
    }
    static std::string title() { return "F O R M U L A R - Verwaltung und P A R A M E T E R - Einstellung"; }
};

TEST_F(FormDirectory, FontSlotsOfAOneRecordPrinterTable) {
    withTable("drubef", [](rdd::WorkArea& a) {
        a.goTo(2);
        a.deleteRecord();
        a.pack();
    });
    xbp::ScriptedUser s;
    press(s, "Formularverwaltung");
    s.check([] {
        EXPECT_EQ(topTitle(), title());
        EXPECT_EQ(printer().lastRec(), 2u);
        EXPECT_EQ(printer().recNo(), 2u);
        auto lb = fontList();
        ASSERT_TRUE(lb);
        ASSERT_EQ(lb->numItems(), 7);
        for (int i = 1; i <= 7; ++i) EXPECT_EQ(trimmed(Value(lb->getItem(i))), "");
        lb->mark(4);
        xbp::SetAppFocus(lb);
    });
    s.key(13);  // the slot is selected: its font dialog
    s.check([] { EXPECT_EQ(topTitle(), "Schriftart"); });
    s.answer(1);
    s.check([] {
        EXPECT_EQ(printer().fieldGet(7).str().substr(0, 8), " 8.Arial");
        EXPECT_EQ(printer().fieldGet(12).str().substr(0, 8), " 8.Arial");
        auto lb = fontList();
        EXPECT_EQ(trimmed(Value(lb->getItem(4))), " 8.Arial");
        EXPECT_EQ(lb->marked(), 4);
        lb->mark(1);
        xbp::SetAppFocus(lb);
    });
    s.key(13);
    s.answer(2);  // cancelled: nothing written
    s.check([] { EXPECT_EQ(slot(3), ""); });
    // The printer form edits record 1 and comes back to the last record.
    pressIn(s, "Drucker");
    s.check([] {
        EXPECT_EQ(printer().recNo(), 1u);
        EXPECT_TRUE(vars::get("appParam2").isObject());
    });
    s.key(27);
    s.check([] {
        EXPECT_EQ(printer().recNo(), 2u);
        EXPECT_EQ(topTitle(), title());
    });
    // The settings form in the window; closing it leaves the directory open.
    pressIn(s, "Parameter");
    s.check([] { EXPECT_TRUE(rdd::workspace().area(23).used()); });
    s.closeWindow([] { return xbp::modalTop(); });
    s.check([] {
        EXPECT_FALSE(rdd::workspace().area(23).used());
        EXPECT_EQ(topTitle(), title());
    });
    s.key(27);
    s.check([] {
        EXPECT_FALSE(printer().used());
        EXPECT_FALSE(forms().used());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
    withTable("drubef", [](rdd::WorkArea& a) {
        ASSERT_EQ(a.lastRec(), 2u);
        a.goTo(2);
        EXPECT_EQ(trimmed(a.fieldGet(7)), " 8.Arial");
        EXPECT_EQ(trimmed(a.fieldGet(12)), " 8.Arial");
    });
}

TEST_F(FormDirectory, InhaltAndThePickRebindTheForm) {
    xbp::ScriptedUser s;
    press(s, "Formularverwaltung");
    s.check([] {
        EXPECT_EQ(trimmed(forms().fieldGet(forms().fieldPos("NAME"))), "Bl_b");
        EXPECT_FALSE(forms().notifier().clients().empty());
    });
    pressIn(s, "Inhalt");
    s.check([] {
        EXPECT_EQ(forms().alias(), "SD");
        EXPECT_GT(forms().fieldPos("FELD"), 0);
        EXPECT_EQ(vars::get("cDatei").str(), "Bl_b");
        EXPECT_FALSE(forms().notifier().clients().empty());
    });
    pressIn(s, "Inhalt");  // no name field in this table: a message, nothing changes
    s.answer(1);
    s.check([] { EXPECT_GT(forms().fieldPos("FELD"), 0); });
    pressIn(s, "Verzeichnis");
    s.check([] { EXPECT_GT(forms().fieldPos("NAME"), 0); });
    // The pick: Esc keeps the directory and its record, Enter opens the row's table.
    s.check([] { forms().goTo(3); });
    pressIn(s, "Suchen");
    s.check([] { EXPECT_EQ(topTitle(), "Dateien suchen"); });
    s.key(27);
    s.check([] {
        EXPECT_GT(forms().fieldPos("NAME"), 0);
        EXPECT_EQ(forms().recNo(), 3u);
    });
    pressIn(s, "Suchen");
    s.key(13);
    s.check([] {
        EXPECT_EQ(forms().alias(), "SD");
        EXPECT_GT(forms().fieldPos("FIELD_POS"), 0);
        EXPECT_EQ(upper(forms().orderKey(1)), "STR(FIELD_POS,3,0)");
    });
    pressIn(s, "Verzeichnis");
    // A name listed in the directory whose file exists opens at once on its highest position.
    s.check([] {
        Args args{vars::get("oFVDA"), Value("s_art")};
        EXPECT_EQ(Functions::call("FormSuch", args).str(), "s_art");
        EXPECT_EQ(topTitle(), title());
        rdd::WorkArea& a = forms();
        EXPECT_EQ(a.alias(), "SD");
        EXPECT_EQ(upper(a.orderKey(1)), "STR(FIELD_POS,3,0)");
        const double at = a.fieldGet(a.fieldPos("FIELD_POS")).n();
        const uint32_t rec = a.recNo();
        double highest = 0;
        for (a.goTop(); !a.eof(); a.skip(1)) highest = std::max(highest, a.fieldGet(a.fieldPos("FIELD_POS")).n());
        a.goTo(rec);
        EXPECT_EQ(at, highest);
    });
    pressIn(s, "Verzeichnis");
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
}

TEST_F(FormDirectory, NewRowIsWrittenInPlaceAndItsSheetOpensInTheEditor) {
    xbp::ScriptedUser s;
    press(s, "Formularverwaltung");
    uint32_t rows = 0;
    s.check([&] { rows = forms().lastRec(); });
    pressIn(s, "Neu");
    s.check([&] {
        EXPECT_EQ(forms().lastRec(), rows + 1);
        auto name = xbp::modalTop()->childFromName(Value(forms().fieldPos("NAME")));
        ASSERT_TRUE(name);
        EXPECT_EQ(xbp::focusPart(), name);
    });
    s.type("s_art").key(xbp::xbeK_TAB);
    // A mask table is no sheet: the sheet editor asks for a file; cancelled, nothing opens.
    pressIn(s, "Bearbeiten");
    s.check([] { EXPECT_EQ(topTitle(), "Wählen Sie eine Datei"_cp); });
    s.answer(2);
    s.check([] {
        EXPECT_FALSE(rdd::workspace().area(16).used());
        EXPECT_EQ(topTitle(), title());
        forms().goTop();
        EXPECT_EQ(trimmed(forms().fieldGet(forms().fieldPos("NAME"))), "Bl_b");
    });
    // A sheet named in the directory opens at once, without the file dialog.
    pressIn(s, "Bearbeiten");
    s.check([] { EXPECT_EQ(topTitle(), "Eingabe/Änderung von: Bl_b"_cp); });
    s.key(27);
    s.check([] { EXPECT_EQ(topTitle(), title()); });
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
    // The directory was edited in place.
    withTable("BL_DIR", [&](rdd::WorkArea& a) {
        ASSERT_EQ(a.lastRec(), rows + 1);
        a.goBottom();
        EXPECT_EQ(trimmed(a.fieldGet(a.fieldPos("NAME"))), "s_art");
    });
}

TEST_F(FormDirectory, SettingsEditedInTheFormAreReadAtTheNextStart) {
    xbp::ScriptedUser s;
    press(s, "Formularverwaltung");
    pressIn(s, "Parameter");
    s.check([] {
        EXPECT_EQ(rdd::workspace().area(23).alias(), "MWSTDAT");
        EXPECT_EQ(vars::get("zschl_voll").n(), 19);
    });
    // The first field is the full VAT rate.
    s.key(xbp::xbeK_HOME);
    for (int i = 0; i < 5; ++i) s.key(xbp::xbeK_DEL);
    s.type("16.00").key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_FALSE(rdd::workspace().area(23).used());
        EXPECT_EQ(topTitle(), title());
        EXPECT_EQ(vars::get("zschl_voll").n(), 19);  // this run keeps what it read
    });
    s.key(27);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
    withTable("mwstdat", [](rdd::WorkArea& a) { EXPECT_EQ(a.fieldGet(a.fieldPos("SCHL_VOLL")).n(), 16); });

    xbp::ScriptedUser t;
    t.check([] { EXPECT_EQ(vars::get("zschl_voll").n(), 16); });
    quit(t);
    EXPECT_EQ(runProgram(t), "quit");
    EXPECT_TRUE(t.done());
}

TEST_F(FormDirectory, WithoutTheDirectoryNothingOpens) {
    ::unlink("BL_DIR.dbf");
    xbp::ScriptedUser s;
    press(s, "Formularverwaltung");
    s.check([] { EXPECT_NE(topText().find("Formularverzeichnis BL_DIR.DBF nicht gefunden."), std::string::npos); });
    s.answer(1);
    s.check([] { EXPECT_FALSE(printer().used()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
}

TEST_F(FormDirectory, DirectoryHeldByAnotherWorkstation) {
    // Network operation: the other workstation shares the main tables.
    setSetting("LOC_OR_NET", Value("N"));
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    s.check([&] {
        other = std::make_unique<Station>();
        ASSERT_EQ(other->read(), "ready");
        ASSERT_EQ(other->ask("hold BL_DIR"), "ok");
    });
    press(s, "Formularverwaltung");
    s.check([] {
        EXPECT_NE(topText().find("Die Datei BL_DIR wird gerade an einem anderen Arbeitsplatz benutzt."),
                  std::string::npos)
            << topText();
    });
    s.answer(1);
    s.check([] {
        EXPECT_FALSE(printer().used());
        EXPECT_FALSE(forms().used());
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(s.done());
}

}  // namespace
}  // namespace zev::e2e

// The invoice editor from the case window: opening, the grid and its sums, the line rules,
// line insertion and removal, leaving and saving with its effects on auftr, art and best.
#include "editctl/xbpget.h"
#include "editctl/xbpgetcolumn.h"
#include "platform/xbp/xbplistbox.h"
#include "e2e_fixture.h"
#include "station.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/rdd/journal.h"
#include "platform/rt/tone.h"
#include "platform/xbp/dialogs.h"

namespace zev::e2e {
namespace {

class InvoiceEditorTest : public E2eTest {
protected:
    static rdd::WorkArea& copy() { return rdd::workspace().area(13); }
    // A field of row n of the work copy (the record pointer is kept for the grid).
    static Value row(uint32_t n, const char* f) {
        const uint32_t rec = copy().recNo();
        copy().goTo(n);
        Value v = copy().fieldGet(copy().fieldPos(f));
        copy().goTo(rec);
        return v;
    }
    static std::string rowText(uint32_t n, const char* f) { return trimmed(row(n, f)); }
    static double rowNum(uint32_t n, const char* f) { return row(n, f).n(); }
    static void openEditor(xbp::ScriptedUser& s) { s.key(xbp::altKey('X')); }
    void settingsField(const char* name, const char* value) {
        withTable("mwstdat", [&](rdd::WorkArea& a) {
            a.goTop();
            a.fieldPut(a.fieldPos(name), Value(value));
            a.commit();
        });
    }
    // Starts editing column `col` of the current row with the text typed.
    static void typeCell(xbp::ScriptedUser& s, int col, const std::string& text, int finish = 13) {
        s.check([col] { modalGrid()->setColPos(col); });
        s.type(text).key(finish);
    }
    // Goes to case 1043, which has no invoice lines yet, and opens the editor on it.
    static void openEmptyOrder(xbp::ScriptedUser& s, int sampleAnswer = 7) {
        s.key(xbp::altKey('S')).type("1043").key(13);
        s.key(xbp::altKey('X'));
        s.check([] { EXPECT_EQ(topTitle(), "Noch keine Rechnung"); });
        s.answer(sampleAnswer);
    }
};

// With the case table at its end the invoice editor and the order control open nothing.
TEST_F(InvoiceEditorTest, WithoutACaseTheEditorAndTheOrderControlSayNoOrderIsSelected) {
    for (const char* caption : {"Rechnung", "Auftrags-Kontrolle"}) {
        SCOPED_TRACE(caption);
        xbp::ScriptedUser s;
        s.check([] {
            cases().goBottom();
            cases().skip(1);
            ASSERT_TRUE(cases().eof());
        });
        press(s, caption);
        s.check([] { EXPECT_NE(topText().find("Kein Auftrag ausgewählt!"_cp), std::string::npos) << topText(); });
        s.key(13);
        s.check([] {
            EXPECT_EQ(xbp::modalTop(), caseWindow());
            EXPECT_FALSE(rdd::workspace().area(13).used());
        });
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
    }
}

// F1 shows each screen's operating notes; Esc goes back to the screen.
TEST_F(InvoiceEditorTest, F1ShowsTheOperatingNotesOfEachScreen) {
    struct Screen {
        const char* button;
        const char* title;
        const char* notes;
        std::function<void(xbp::ScriptedUser&)> leave;
    };
    const Screen screens[] = {
        {"Rechnung", "Rechnung zu Auftrag", "BEDIENUNGSHINWEISE - RECHNUNG UND STAPELEINGABE",
         [](xbp::ScriptedUser& s) { s.key(27).answer(7); }},
        {"Stapel-Eingabe", "Stapel-Eingabe", "BEDIENUNGSHINWEISE - RECHNUNG UND STAPELEINGABE",
         [](xbp::ScriptedUser& s) { s.key(27).answer(7); }},
        {"Auftrags-Kontrolle", "A U F T R A G S", "BEDIENUNGSHINWEISE - AUFTRAGSKONTROLLE",
         [](xbp::ScriptedUser& s) { s.key(27); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.button);
        xbp::ScriptedUser s;
        press(s, screen.button);
        s.key(xbp::xbeK_F1);
        s.check([&] {
            EXPECT_EQ(topTitle(), "Bedienungshinweise");
            std::function<std::string(const xbp::XbpPtr&)> memo = [&](const xbp::XbpPtr& p) -> std::string {
                for (const auto& c : p->childList()) {
                    if (auto m = std::dynamic_pointer_cast<xbp::XbpMLE>(c)) return m->editBuffer();
                    if (std::string t = memo(c); !t.empty()) return t;
                }
                return {};
            };
            EXPECT_EQ(memo(xbp::modalTop()).rfind(screen.notes, 0), 0u);
        });
        s.key(27);
        s.check([&] { EXPECT_EQ(topTitle().rfind(screen.title, 0), 0u) << topTitle(); });
        screen.leave(s);
        s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
    }
}

TEST_F(InvoiceEditorTest, OpensOnTheCaseWithTitleSumsAndGridAndSavesUnchanged) {
    const auto before = orderLines(1042);
    const double stock = artField("1020", "BESTAND"), sold = artField("1020", "UMSATZEU");
    xbp::ScriptedUser s;
    openEditor(s);
    s.check([] {
        EXPECT_EQ(topTitle(), "Rechnung zu Auftrag   1042 / Verstorbener: Hinrichs, Else / Auftraggeber: Hinrichs, Karin");
        EXPECT_EQ(shownVar("oSle0"), " 6468.80");
        EXPECT_EQ(shownVar("oSle1"), " 3165.00");
        EXPECT_EQ(shownVar("oSle2"), " 3303.80");
        EXPECT_EQ(shownVar("oSle3"), "    0.00");
        EXPECT_EQ(shownVar("oSle"), " 6468.80");
        auto g = modalGrid();
        ASSERT_TRUE(g);
        ASSERT_EQ(g->colCount(), 6);
        EXPECT_EQ(copy().lastRec(), 50u);
        EXPECT_TRUE(std::ifstream("r_1042.dbf").good());
    });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(1042), before);
    EXPECT_EQ(artField("1020", "BESTAND"), stock);
    EXPECT_EQ(artField("1020", "UMSATZEU"), sold);
    EXPECT_FALSE(std::ifstream(dir() + "/r_1042.dbf").good());
}

TEST_F(InvoiceEditorTest, LinesFromArticlesFreeLinesAndAmountsAreSavedWithBookingsAndTotals) {
    const double stock = artField("1010", "BESTAND"), sold = artField("1010", "UMSATZEU");
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.check([] {
        EXPECT_EQ(copy().lastRec(), 50u);
        EXPECT_EQ(shownVar("oSle"), "    0.00");
    });
    s.type("1010").key(13);  // found: the line is filled from the article
    s.check([] {
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
        EXPECT_EQ(rowNum(1, "BETRAGEU"), 890.0);
        EXPECT_EQ(rowNum(1, "BETRAG"), 1740.69);
        EXPECT_EQ(rowText(1, "KENNZ"), "1");
        EXPECT_EQ(rowNum(1, "AUFTRNR"), 1043.0);
        EXPECT_EQ(shownVar("oSle0"), "  890.00");
        EXPECT_EQ(shownVar("oSle1"), "  890.00");
        EXPECT_EQ(shownVar("oSle"), "  890.00");
        EXPECT_EQ(modalGrid()->rowPos(), 2);
    });
    // Article number 2 is a free outside service: no lookup; the description gives the kind.
    s.type("2").key(9).type("Blumen Meyer").key(9).key(25).type("100").key(13);
    s.check([] {
        EXPECT_EQ(rowText(2, "BEZEICH"), "Blumen Meyer");
        EXPECT_EQ(rowText(2, "KENNZ"), "2");
        EXPECT_EQ(rowText(2, "MWST_SCHL"), "");  // an outside service carries no VAT
        EXPECT_EQ(row(2, "RN").str(), " ");
        EXPECT_EQ(rowNum(2, "BETRAGEU"), 100.0);
        EXPECT_EQ(rowNum(2, "BETRAG"), 195.58);  // the twin follows the typed amount
        EXPECT_EQ(shownVar("oSle2"), "  100.00");
        EXPECT_EQ(shownVar("oSle"), "  990.00");
    });
    s.key(27).key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(1043), (std::vector<std::string>{"743: 1 1:Erdbestattungssarg Kiefer natur:890.00",
                                                          "744: 2 2:Blumen Meyer:100.00"}));
    EXPECT_EQ(caseField(1043, "RECHBTR0EU").n(), 990.0);
    EXPECT_EQ(caseField(1043, "RECHBETR0").n(), 1936.27);
    EXPECT_EQ(caseField(1043, "RECHSUMEU").n(), 990.0);
    EXPECT_EQ(artField("1010", "BESTAND"), stock - 1);
    EXPECT_EQ(artField("1010", "UMSATZEU"), sold + 890);
}

TEST_F(InvoiceEditorTest, AnUnknownNumberOpensThePickerAtTheNearestArticle) {
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.type("1015").key(13);
    s.check([] {
        EXPECT_EQ(topTitle(), "Artikel/Leistung auswählen"_cp);
        EXPECT_EQ(trimmed(rdd::workspace().area(6).fieldGet(1)), "1020");
    });
    s.key(27);  // Esc: the line keeps what it had
    s.check([] {
        EXPECT_EQ(rowText(1, "ZUGR_Z_ST"), "");
        EXPECT_EQ(rowText(1, "BEZEICH"), "");
    });
    s.check([] { modalGrid()->up(); });
    s.type("1015").key(xbp::xbeK_F4).key(xbp::xbeK_DOWN).key(13);  // the next one: 1030
    s.check([] {
        EXPECT_EQ(rowText(1, "ZUGR_Z_ST"), "1030");
        EXPECT_EQ(shownVar("oSle1"), "  590.00");
    });
    // F4 opens the pick list also on a known number, at that article, as the help text says.
    s.check([] { modalGrid()->up(); });
    s.key(xbp::xbeK_HOME).type("1010").key(xbp::xbeK_F4);
    s.check([] {
        EXPECT_EQ(topTitle(), "Artikel/Leistung auswählen"_cp);
        EXPECT_EQ(trimmed(rdd::workspace().area(6).fieldGet(1)), "1010");
    });
    s.key(xbp::xbeK_DOWN).key(13);
    s.check([] { EXPECT_EQ(rowText(1, "ZUGR_Z_ST"), "1020"); });
    s.key(27).key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(orderLines(1043).empty());
}

TEST_F(InvoiceEditorTest, InsertAndRemoveKeepTheSumsAndNoLeavesEverythingAsItWas) {
    const auto before = orderLines(1042);
    const double stock = artField("1020", "BESTAND"), sold = artField("1020", "UMSATZEU");
    xbp::ScriptedUser s;
    openEditor(s);
    s.key(xbp::xbeK_CTRL_DEL);
    s.check([] {
        EXPECT_EQ(shownVar("oSle0"), " 4818.80");
        EXPECT_EQ(shownVar("oSle1"), " 1515.00");
        EXPECT_EQ(copy().lastRec(), 50u);
        EXPECT_EQ(rowText(1, "BEZEICH"), "Sargausstattung Decke und Kissen");
        EXPECT_EQ(row(1, "ZEILE").str(), " 1");
    });
    s.key(xbp::xbeK_CTRL_INS);
    s.check([] {
        EXPECT_EQ(copy().lastRec(), 52u);
        EXPECT_EQ(shownVar("oSle"), " 4818.80");
        EXPECT_EQ(rowText(2, "BEZEICH"), "Sargausstattung Decke und Kissen");
    });
    s.key(27);
    s.check([] { EXPECT_EQ(topTitle(), "Programm RECHNUNG beenden."); });
    s.answer(2);  // Cancel: the editor stays
    s.key(27).answer(7);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(1042), before);
    EXPECT_EQ(caseField(1042, "RECHBTR0EU").n(), 6468.80);
    EXPECT_EQ(artField("1020", "BESTAND"), stock);
    EXPECT_EQ(artField("1020", "UMSATZEU"), sold);
}

TEST_F(InvoiceEditorTest, EscWithYesAndTheCloseButtonSaveALineWithoutKindIsRefused) {
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.check([] { modalGrid()->setColPos(2); });
    s.type("Trauerkaffee").key(9).key(25).type("80").key(13).key(27);  // first line: no kind of its own
    s.key(27).answer(6);
    s.check([] {
        EXPECT_NE(topText().find("Zeile 1 hat einen Betrag, | aber keine Art (EL/FL)!"), std::string::npos) << topText();
    });
    s.key(13);
    s.check([] { EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag", 0), 0u); });
    s.key(xbp::xbeK_UP).key(xbp::xbeK_HOME).type("1").key(9).key(13).key(27);  // free own service: kind 1
    s.check([] { EXPECT_EQ(rowText(1, "KENNZ"), "1"); });
    s.key(27).answer(6);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    s.key(xbp::altKey('X'));  // the close button saves without a question
    s.key(xbp::xbeK_DOWN).type("1520").key(13).key(27);
    s.closeWindow([] { return xbp::modalTop(); });
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(caseField(1043, "RECHBTR0EU").n(), 115.0);
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 1043), 2);
    // The typed own service carries the full VAT rate like the article below it.
    std::vector<std::string> keys;
    withTable("auftr", [&](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == 1043) keys.push_back(a.fieldGet(a.fieldPos("MWST_SCHL")).str());
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"3", "3"}));
}

// A value typed into a cell and never confirmed with Enter, Tab or an arrow key is saved
// however the editor is left: F10, the close button, or a click on another cell first.
struct TypedCellCase {
    const char* name;
    std::function<void(xbp::ScriptedUser&)> type;   // from the editor just opened
    std::function<void(xbp::ScriptedUser&)> leave;  // back to the case window, saving
    const char* line;                               // the stored line, after its record number
    double total;                                   // the stored main invoice
};
std::ostream& operator<<(std::ostream& os, const TypedCellCase& c) { return os << c.name; }

class TypedCell : public InvoiceEditorTest, public ::testing::WithParamInterface<TypedCellCase> {
public:
    // 999 typed over the amount 1650.00 of the first line of order 1042.
    static void overFirstAmount(xbp::ScriptedUser& s) { s.key(xbp::xbeK_RIGHT).key(xbp::xbeK_RIGHT).type("999"); }
    // A new line after the 16 of the order: its description, then the amount 85 typed.
    static void newLine(xbp::ScriptedUser& s) {
        for (int i = 0; i < 16; ++i) s.key(xbp::xbeK_DOWN);
        s.key(xbp::xbeK_RIGHT).type("Trauerkaffee").key(9).type("85");
    }
    static void f10(xbp::ScriptedUser& s) { s.key(xbp::xbeK_F10); }
    static void closeButton(xbp::ScriptedUser& s) { s.closeWindow([] { return xbp::modalTop(); }); }
    // A click into the cell of a grid column on row `row` of the grid. As on a real display,
    // the press first takes the focus from the cell editor.
    static void clickCell(xbp::ScriptedUser& s, int col, int row) {
        s.check([] { xbp::SetAppFocus(modalGrid()); });
        s.check([col, row] {
            xbp::XbpPtr cells = modalGrid()->getColumn(col)->dataArea();
            const Value r = modalGrid()->getColumn(col)->dataArea()->cellRect(row);
            xbp::sendNativeClick(cells, {4, static_cast<int>(r.at(2).n()) + 3});
        });
    }
};

TEST_P(TypedCell, IsSavedHoweverTheEditorIsLeft) {
    const TypedCellCase& c = GetParam();
    xbp::ScriptedUser s;
    openEditor(s);
    c.type(s);
    c.leave(s);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const auto lines = orderLines(1042);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.substr(l.find(':') + 1) == c.line; }))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(caseField(1042, "RECHBTR0EU").n(), c.total);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TypedCell,
    ::testing::Values(
        TypedCellCase{"F10", TypedCell::overFirstAmount, TypedCell::f10, " 1 1:Erdbestattungssarg Eiche:999.00", 5817.80},
        TypedCellCase{"CloseButton", TypedCell::overFirstAmount, TypedCell::closeButton,
                      " 1 1:Erdbestattungssarg Eiche:999.00", 5817.80},
        TypedCellCase{"ClickOnAnotherRowThenF10", TypedCell::overFirstAmount,
                      [](xbp::ScriptedUser& s) {
                          TypedCell::clickCell(s, 1, 4);
                          s.key(xbp::xbeK_F10);
                      },
                      " 1 1:Erdbestattungssarg Eiche:999.00", 5817.80},
        TypedCellCase{"NewLineF10", TypedCell::newLine, TypedCell::f10, " 217:Trauerkaffee:85.00", 6553.80}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that changes kind or invoice leaves sums as well as entering others: every sum field
// shows the sum over the lines as they now are.
TEST_F(InvoiceEditorTest, EverySumALineLeavesOrEntersIsShownAnew) {
    auto sumsShown = [] {
        std::vector<std::string> out;
        for (const char* f : {"oSle0", "oSle1", "oSle2", "oSle3", "oSle"}) out.push_back(shownVar(f));
        return out;
    };
    xbp::ScriptedUser s;
    openEditor(s);
    s.type("2330").key(13);  // the own service of 1650.00 becomes an outside service of 180.00
    s.check([&] {
        ASSERT_EQ(rowText(1, "KENNZ"), "2");
        EXPECT_EQ(sumsShown(), (std::vector<std::string>{" 4998.80", " 1515.00", " 3483.80", "    0.00", " 4998.80"}));
    });
    s.key(27);  // the second line (own service, 145.00) is taken again into invoice 2
    s.check([] { xbp::SetAppFocus(xbp::partOf(vars::get("oSleR"))); });
    s.key(25).type("2");
    s.check([] { xbp::SetAppFocus(modalGrid()); });
    s.key(13).key(xbp::xbeK_F4).key(13);  // the article picked again from the pick list
    s.check([&] {
        ASSERT_EQ(row(2, "RN").str(), "2");
        EXPECT_EQ(sumsShown(), (std::vector<std::string>{" 4853.80", " 1515.00", " 3483.80", "  145.00", " 4998.80"}));
    });
    s.key(27).key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(InvoiceEditorTest, ASaveAboveTheLimitOrWithAnAmountThatWouldBeLostIsRefused) {
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.type("2").key(9).type("Grabmal").key(9).key(25).type("99999.98").key(13);
    s.key(xbp::xbeK_SH_TAB).key(xbp::xbeK_SH_TAB);
    s.type("2").key(9).type("Kerze").key(9).key(25).type("0.02").key(13);
    s.key(27).key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_EQ(shownVar("oSle"), "********");
        EXPECT_EQ(topTitle(), "A C H T U N G !");
        EXPECT_NE(topText().find("99.999 EUR"), std::string::npos);
    });
    s.key(13);
    s.check([] { EXPECT_EQ(topTitle().substr(0, 9), "Rechnung "); });
    s.key(xbp::xbeK_UP).type("0.01").key(13).key(27);
    s.check([] { EXPECT_EQ(shownVar("oSle"), "99999.99"); });
    // A line with an amount but neither description nor order number would be lost.
    s.key(xbp::xbeK_DOWN).type("-5").key(13).key(27).key(xbp::xbeK_UP);
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_NE(topText().find("Zeile 4 hat einen Betrag, | aber keine Bezeichnung!"), std::string::npos) << topText(); });
    s.key(13).key(xbp::xbeK_CTRL_DEL).key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(caseField(1043, "RECHBTR0EU").n(), 99999.99);
}

TEST_F(InvoiceEditorTest, AWorkCopyHeldElsewhereKeepsTheEditorAwayALeftoverIsTakenOverAtOnce) {
    setSetting("LOC_OR_NET", Value("N"));  // network operation: the tables are shared
    std::unique_ptr<Station> station;
    xbp::ScriptedUser s;
    s.check([&station] {
        rdd::workspace().area(3).copyStructure("r_1042");  // after the start-up's clean-up
        station = std::make_unique<Station>();
        ASSERT_EQ(station->read(), "ready");
        station->send("hold r_1042");
        ASSERT_EQ(station->read(), "ok");
    });
    openEditor(s);
    s.check([] { EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos); });
    s.key(13);  // OK: the erase fails while the other workstation holds the copy
    s.check([] { EXPECT_NE(topText().find("Nochmal versuchen?"), std::string::npos); });
    s.key(27);
    s.check([&station] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_FALSE(rdd::workspace().area(1).notifier().suspended());
        station->send("release");
        EXPECT_EQ(station->read(), "ok");
    });
    openEditor(s);  // now only a leftover, as a workstation that died leaves it: taken over at once
    s.check([] { EXPECT_EQ(topTitle().substr(0, 20), "Rechnung zu Auftrag ") << topText(); });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_FALSE(std::ifstream(dir() + "/r_1042.dbf").good());
}

TEST_F(InvoiceEditorTest, ASampleInvoiceIsCopiedIntoTheNewOrderAndAppendedOnSaving) {
    const auto sample = orderLines(100);
    const double stock = artField("1010", "BESTAND");
    xbp::ScriptedUser s;
    openEmptyOrder(s, 6);
    s.check([] { EXPECT_EQ(topTitle(), "Muster auswählen:"_cp); });
    s.key(13);  // "   100"
    s.check([] {
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
        EXPECT_EQ(rowNum(1, "AUFTRNR"), 1043.0);
        EXPECT_EQ(row(1, "ZEILE").str(), " 1");
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(100), sample);
    EXPECT_EQ(orderLines(1043).size(), sample.size());
    EXPECT_EQ(caseField(1043, "RECHBTR0EU").n(), caseField(100, "RECHBTR0EU").n());
    EXPECT_EQ(artField("1010", "BESTAND"), stock - 1);
}

// A search by name leaves the name index active; the sample list still lists the sample
// orders from 100 on in order-number order.
TEST_F(InvoiceEditorTest, AfterASearchByNameTheSampleListShowsTheSampleOrders) {
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.type("v tietje").key(13).key(13);
    s.check([] {
        ASSERT_EQ(caseNumber(), 1043.0);
        EXPECT_EQ(cases().order(), 2);
    });
    s.key(xbp::altKey('X'));
    s.check([] { EXPECT_EQ(topTitle(), "Noch keine Rechnung"); });
    s.answer(6);
    s.check([] {
        EXPECT_EQ(topTitle(), "Muster auswählen:"_cp);
        std::function<std::shared_ptr<xbp::XbpListbox>(const xbp::XbpPtr&)> walk =
            [&](const xbp::XbpPtr& p) -> std::shared_ptr<xbp::XbpListbox> {
            for (const auto& c : p->childList()) {
                if (auto lb = std::dynamic_pointer_cast<xbp::XbpListbox>(c)) return lb;
                if (auto f = walk(c)) return f;
            }
            return nullptr;
        };
        auto list = walk(xbp::modalTop());
        ASSERT_TRUE(list);
        std::vector<std::string> items;
        for (int i = 1; i <= list->numItems(); ++i) items.push_back(list->getItem(i));
        EXPECT_EQ(items, (std::vector<std::string>{"   100 - Muster Erdbestattung", "   101 - Muster Erdbestattung Eiche",
                                                   "   102 - Muster Feuerbestattung", "   103 - Muster Seebestattung"}));
    });
    s.key(13);
    s.check([] {
        EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag   1043", 0), 0u) << topTitle();
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
        EXPECT_EQ(cases().order(), 2);  // the case window keeps its name order
    });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(InvoiceEditorTest, SavingRenumbersAcrossInvoicesReusesRecordsAndDeletesTheSurplus) {
    const auto before = orderLines(1042);
    ASSERT_EQ(before.size(), 16u);
    std::vector<std::string> records;
    for (const auto& l : before) records.push_back(l.substr(0, l.find(':')));
    xbp::ScriptedUser s;
    openEditor(s);
    s.key(xbp::xbeK_CTRL_DEL).key(xbp::xbeK_CTRL_DEL).key(xbp::xbeK_CTRL_DEL);
    s.check([] {
        xbp::SetAppFocus(xbp::partOf(vars::get("oSleR")));
        for (int i = 0; i < 13; ++i) modalGrid()->down();
    });
    s.key(25).type("1");
    s.check([] { xbp::SetAppFocus(modalGrid()); });
    s.type("1520").key(13).key(27);
    s.check([] { EXPECT_EQ(shownVar("oSle3"), "   35.00"); });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const auto after = orderLines(1042);
    ASSERT_EQ(after.size(), 14u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].substr(0, after[i].find(':')), records[i]);  // the lowest old records, in order
        EXPECT_EQ(after[i].substr(after[i].find(':') + 3, 2), strN(static_cast<double>(i + 1), 2, 0)) << after[i];
    }
    EXPECT_EQ(after.back(), records[13] + ":11" + "14:Kondolenzbuch:35.00");
    EXPECT_EQ(caseField(1042, "RECHBTR0EU").n(), 4483.80);
    EXPECT_EQ(caseField(1042, "RECHBTR1EU").n(), 35.0);
    EXPECT_EQ(caseField(1042, "RECHSUMEU").n(), 4518.80);
}

// An order of 99 lines with a line inserted before its first: the rows show the numbers 1 to
// 99 and the two rows past the 99th none (two characters hold no 100), so one row alone says
// "99"; saved with the new line left empty, the lines stay as they were, in their order.
TEST_F(InvoiceEditorTest, RowsPastTheNinetyNinthShowNoNumberAndKeepTheirPlaceWhenSaved) {
    withTable("auftr", [](rdd::WorkArea& a) {
        for (int n = 1; n <= 99; ++n) {
            a.append();
            for (const auto& [name, v] : std::vector<std::pair<const char*, Value>>{
                     {"AUFTRNR", Value(1043.0)}, {"RN", Value(" ")}, {"KENNZ", Value("1")},
                     {"ZEILE", Value(strN(n, 2, 0))}, {"BEZEICH", Value("Leistung " + std::to_string(n))},
                     {"BETRAGEU", Value(1.0)}})
                a.fieldPut(a.fieldPos(name), v);
        }
        a.commit();
    });
    const auto before = orderLines(1043);
    ASSERT_EQ(before.size(), 99u);
    xbp::ScriptedUser s;
    s.key(xbp::altKey('S')).type("1043").key(13);
    openEditor(s);
    s.key(xbp::xbeK_CTRL_INS);
    s.check([] {
        ASSERT_EQ(copy().lastRec(), 101u);
        std::vector<std::string> labels, expected;
        for (uint32_t n = 1; n <= 101; ++n) {
            labels.push_back(row(n, "ZEILE").str());
            expected.push_back(n <= 99 ? strN(n, 2, 0) : "  ");
        }
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(rowText(100, "BEZEICH"), "Leistung 99");
        modalGrid()->goBottom();
        modalGrid()->forceStable();
        EXPECT_EQ(listed(modalGrid(), 6, 99), "99");
        EXPECT_EQ(listed(modalGrid(), 6, 100), "");
        EXPECT_EQ(listed(modalGrid(), 6, 101), "");
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(1043), before);
}

class InvoiceGeometry : public InvoiceEditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(InvoiceGeometry, WindowAndGridScaleWithTheDesktop) {
    const int width = GetParam();
    const double nV = width / 800.0;
    xbp::ScriptedUser s;
    s.check([width] { xbp::setDesktopSize({width, width * 3 / 4}); });
    openEditor(s);
    s.check([nV] {
        auto dlg = xbp::modalTop();
        EXPECT_EQ(dlg->currentPos(), (xbp::XbpPoint{10, int(30 * nV)}));
        EXPECT_EQ(dlg->currentSize(), (xbp::XbpSize{int(770 * nV), int(500 * nV)}));
        auto g = modalGrid();
        EXPECT_EQ(g->currentPos(), (xbp::XbpPoint{5, int(5 * nV)}));
        EXPECT_EQ(g->currentSize(), (xbp::XbpSize{int(760 * nV), int(420 * nV)}));
        std::vector<std::string> heads, foots;
        for (int c = 1; c <= g->colCount(); ++c) {
            heads.push_back(g->getColumn(c)->headingText());
            foots.push_back(g->getColumn(c)->presParamValue(130).str());
        }
        EXPECT_EQ(heads, (std::vector<std::string>{"Art-Nr.", "Leistungs-Bezeichnung", "Betrag/EUR", "EL/FL", "Rg/NRg", "Zeile"}));
        EXPECT_EQ(foots, (std::vector<std::string>{"<F4/5/6>", "<F4> zur Suche nach Zeichenketten", "Betrag/EUR", "1,2",
                                                   "_,1,2,3", "Zeile"}));
    });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

INSTANTIATE_TEST_SUITE_P(Desktop, InvoiceGeometry, ::testing::Values(800, 1024));

TEST_F(InvoiceEditorTest, TheSelectorTakesOnlyInvoiceNumbersAndGivesThemToNewLines) {
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.check([] {
        xbp::SetAppFocus(xbp::partOf(vars::get("oSleR")));
        toneLog().clear();
    });
    s.key(25).type("5");
    s.check([] {
        EXPECT_EQ(shownVar("oSleR"), " ");
        ASSERT_EQ(toneLog().size(), 1u);
        EXPECT_EQ(toneLog()[0].frequency, 1000.0);
    });
    s.type("2");
    s.check([] { xbp::SetAppFocus(modalGrid()); });
    s.type("1010").key(13);
    s.check([] {
        EXPECT_EQ(row(1, "RN").str(), "2");
        EXPECT_EQ(shownVar("oSle3"), "  890.00");
        EXPECT_EQ(shownVar("oSle0"), "    0.00");
    });
    s.key(27).key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(InvoiceEditorTest, TextSearchMatchesExactCaseAndAnEmptyPickChangesNothing) {
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.check([] { modalGrid()->setColPos(2); });
    s.type("SARG").key(xbp::xbeK_F4);  // no description in capitals: the list is empty
    s.key(13);
    s.check([] { EXPECT_EQ(rowText(1, "ZUGR_Z_ST"), ""); });
    s.key(25).type("Sarg").key(xbp::xbeK_F4);
    s.check([] { EXPECT_EQ(trimmed(rdd::workspace().area(6).fieldGet(1)), "1040"); });
    s.key(xbp::xbeK_DOWN).key(13);  // Sargausstattung, the next one holding "Sarg"
    s.check([] {
        EXPECT_EQ(rowText(1, "ZUGR_Z_ST"), "1210");
        EXPECT_EQ(rowText(1, "BEZEICH"), "Sargausstattung Decke und Kissen");
    });
    s.key(27).key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(InvoiceEditorTest, SeriesKeysOfferTheSeriesArticlesInTurn) {
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.type("9").key(xbp::xbeK_F5);
    s.check([] {
        EXPECT_EQ(topTitle(), "Artikel/Leistung auswählen"_cp);
        EXPECT_EQ(trimmed(rdd::workspace().area(6).fieldGet(1)), "1010");
    });
    s.key(27);
    s.check([] { EXPECT_EQ(rowText(1, "ZUGR_Z_ST"), ""); });
    s.key(xbp::xbeK_F5);  // the first line again
    s.check([] { EXPECT_EQ(trimmed(rdd::workspace().area(6).fieldGet(1)), "1010"); });
    s.key(13);
    s.key(xbp::xbeK_F6);
    s.check([] { EXPECT_EQ(trimmed(rdd::workspace().area(6).fieldGet(1)), "1210"); });
    s.key(13);
    s.check([] {
        EXPECT_EQ(rowText(1, "ZUGR_Z_ST"), "");
        EXPECT_EQ(rowText(2, "ZUGR_Z_ST"), "1010");
        EXPECT_EQ(rowText(3, "ZUGR_Z_ST"), "1210");
        EXPECT_EQ(shownVar("oSle"), " 1035.00");
    });
    s.key(27).key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(InvoiceEditorTest, WithDmLeadingTheDmAmountLeadsAndTheEuroTotalIsItsTwin) {
    settingsField("DMEU", "D");
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.check([] { EXPECT_EQ(modalGrid()->getColumn(3)->headingText(), "Betrag/DM "); });
    s.type("1010").key(13);
    s.check([] { EXPECT_EQ(shownVar("oSle"), " 1740.69"); });
    s.key(27).key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(caseField(1043, "RECHBETR0").n(), 1740.69);
    EXPECT_EQ(caseField(1043, "RECHBTR0EU").n(), 890.0);
}

TEST_F(InvoiceEditorTest, WithTwoDescriptionLinesEachDescriptionIsALine) {
    settingsField("F09", "12011");
    xbp::ScriptedUser s;
    openEditor(s);  // 1042: line 1 has no second description in the register's sense
    s.check([] {
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Eiche");
        EXPECT_EQ(copy().lastRec(), 50u);
    });
    s.key(xbp::xbeK_CTRL_INS).type("1010").key(13);  // a new first line followed by a filled one
    s.check([] {
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
        EXPECT_EQ(rowText(2, "BEZEICH"), "massiv, mit Innenausstattung");
        EXPECT_EQ(rowText(2, "KENNZ"), "1");
        EXPECT_EQ(rowNum(2, "BETRAGEU"), 0.0);
        EXPECT_EQ(rowText(3, "BEZEICH"), "Erdbestattungssarg Eiche");
        EXPECT_EQ(shownVar("oSle1"), " 4055.00");
    });
    s.key(xbp::xbeK_F10);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 1042), 18);
    // Loaded again, the stored second description is a line of its own.
    xbp::ScriptedUser again;
    openEditor(again);
    again.check([] {
        EXPECT_EQ(rowText(2, "BEZEICH"), "massiv, mit Innenausstattung");
        EXPECT_EQ(rowText(3, "BEZEICH"), "Erdbestattungssarg Eiche");
    });
    again.key(27).answer(7);
    quit(again);
    EXPECT_EQ(runProgram(again), "quit");
}

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

// A write that fails while the invoice is saved (an I/O error): the clerk is told that
// nothing was stored, the editor opens again with the lines typed, and the next F10 saves
// them once, with one booking.
TEST_F(InvoiceEditorTest, AFailedSaveChangesNothingAndTheEditorOpensAgainWithTheLines) {
    const double stock = artField("1010", "BESTAND");
    bool failed = false;
    rdd::setFileOpHook([&failed](const std::string& path, rdd::FileOp op) {
        if (failed || op != rdd::FileOp::write || path.find("auftr.dbf") == std::string::npos) return 0;
        failed = true;
        return EIO;
    });
    struct HookOff {
        ~HookOff() { rdd::setFileOpHook({}); }
    } hookOff;
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.type("1010").key(13);
    s.key(27).key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_EQ(topTitle(), "Speichern fehlgeschlagen");
        EXPECT_NE(topText().find("Rechnung zu Auftrag 1043"), std::string::npos) << topText();
        EXPECT_NE(topText().find("Es wurde nichts geändert."_cp), std::string::npos) << topText();
    });
    s.answer(xbp::XBPMB_RET_OK);
    s.check([] {
        EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1043"), std::string::npos) << topTitle();
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
        EXPECT_EQ(copy().lastRec(), 50u);
        EXPECT_EQ(shownVar("oSle"), "  890.00");
    });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_TRUE(failed);
    EXPECT_EQ(orderLines(1043), (std::vector<std::string>{"743: 1 1:Erdbestattungssarg Kiefer natur:890.00"}));
    EXPECT_EQ(caseField(1043, "RECHBTR0EU").n(), 890.0);
    EXPECT_EQ(artField("1010", "BESTAND"), stock - 1);
    EXPECT_FALSE(std::ifstream(dir() + "/r_1043.dbf").good());
}

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

// The disk is full while the invoice is opened, while a line is typed and while it is saved:
// each time the clerk is told, the program goes on, and the editor keeps what it holds; with
// room again the line is typed (or saved) once more and stored once.
TEST_F(InvoiceEditorTest, AFullDiskIsToldAndTheEditorGoesOnWithWhatWasTyped) {
    bool full = false;
    rdd::setFileOpHook([&full](const std::string& path, rdd::FileOp op) {
        return full && op == rdd::FileOp::write && path.find("r_1043.") != std::string::npos ? ENOSPC : 0;
    });
    struct HookOff {
        ~HookOff() { rdd::setFileOpHook({}); }
    } hookOff;
    auto toldFull = [](xbp::ScriptedUser& s) {
        s.check([] {
            EXPECT_EQ(topTitle(), "Schreibfehler");
            EXPECT_NE(topText().find("Das Eingegebene ist nicht gespeichert."), std::string::npos) << topText();
        });
        s.answer(xbp::XBPMB_RET_OK);
    };
    xbp::ScriptedUser s;
    s.check([&full] { full = true; });
    s.key(xbp::altKey('S')).type("1043").key(13);
    s.key(xbp::altKey('X'));  // the work copy cannot be made: told before any question
    toldFull(s);
    s.check([&full, this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_FALSE(std::ifstream(dir() + "/r_1043.dbf").good());
        full = false;
    });
    openEmptyOrder(s);
    s.check([&full] { full = true; });
    s.type("1010").key(13);
    toldFull(s);
    s.check([&full] {
        EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1043"), std::string::npos) << topTitle();
        full = false;
        modalGrid()->setColPos(1);
    });
    s.key(27).key(xbp::xbeK_HOME);
    s.type("1010").key(13).key(27);
    s.check([&full] {
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
        full = true;
    });
    s.key(xbp::xbeK_F10);
    toldFull(s);
    s.check([&full] {
        EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1043"), std::string::npos) << topTitle();
        EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
        full = false;
    });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(1043), (std::vector<std::string>{"743: 1 1:Erdbestattungssarg Kiefer natur:890.00"}));
}

// The disk fills up at each write of the work copy during an F10 (and stays full until the
// clerk has read the message): the clerk is told, the editor stays open with the line typed,
// nothing is stored; with room again the next F10 stores the line once, under its order, and
// books its article once.
TEST_F(InvoiceEditorTest, ADiskFullAtAnyWriteOfTheSaveKeepsTheEditorAndTheNextSaveStoresTheLine) {
    const double stock = artField("1010", "BESTAND");
    int writes = 0, failFrom = 0;
    bool counting = false;
    rdd::setFileOpHook([&](const std::string& path, rdd::FileOp op) {
        if (!counting || op != rdd::FileOp::write || path.find("r_1043.") == std::string::npos) return 0;
        ++writes;
        return failFrom > 0 && writes >= failFrom ? ENOSPC : 0;
    });
    struct HookOff {
        ~HookOff() { rdd::setFileOpHook({}); }
    } hookOff;
    auto run = [&](int from) {
        failFrom = from;
        writes = 0;
        xbp::ScriptedUser s;
        openEmptyOrder(s);
        s.type("1010").key(13).key(27);
        s.check([&] { counting = true; });
        s.key(xbp::xbeK_F10);
        if (from > 0) {
            s.check([&] {
                EXPECT_EQ(topTitle(), "Schreibfehler");
                EXPECT_NE(topText().find("Das Eingegebene ist nicht gespeichert."), std::string::npos) << topText();
                counting = false;  // the clerk makes room, then answers
            });
            s.answer(xbp::XBPMB_RET_OK);
            s.check([&] {
                EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1043"), std::string::npos) << topTitle();
                EXPECT_EQ(rowText(1, "BEZEICH"), "Erdbestattungssarg Kiefer natur");
                EXPECT_EQ(shownVar("oSle"), "  890.00");
            });
            s.key(xbp::xbeK_F10);
        }
        s.check([&] {
            counting = false;
            EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        });
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
    };
    run(0);
    const int saveWrites = writes;
    ASSERT_GT(saveWrites, 0);
    const std::vector<std::string> stored = orderLines(1043);
    ASSERT_EQ(stored, (std::vector<std::string>{"743: 1 1:Erdbestattungssarg Kiefer natur:890.00"}));
    for (int from = 1; from <= saveWrites; ++from) {
        SCOPED_TRACE("full from write " + std::to_string(from) + " of " + std::to_string(saveWrites));
        // Fresh tables for each run.
        rdd::workspace().closeAll();
        for (const auto& entry : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(entry.path());
        rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir());
        run(from);
        EXPECT_EQ(orderLines(1043), stored);
        EXPECT_EQ(caseField(1043, "RECHBTR0EU").n(), 890.0);
        EXPECT_EQ(artField("1010", "BESTAND"), stock - 1);
        EXPECT_FALSE(std::ifstream(dir() + "/r_1043.dbf").good());
    }
}

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

// The editor stays on screen until its save is committed: at every step of the save's journal
// (its writes, syncs and its removal after the commit mark) the editor is still the window on
// top, never the case window the clerk goes back to; afterwards the case window is.
TEST_F(InvoiceEditorTest, TheCaseWindowComesBackOnlyAfterTheSaveIsCommitted) {
    std::vector<std::string> tops;
    const std::thread::id windowThread = std::this_thread::get_id();
    struct HookOff {
        ~HookOff() { rdd::setFileOpHook({}); }
    } hookOff;
    xbp::ScriptedUser s;
    openEmptyOrder(s);
    s.type("1010").key(13).key(27);
    s.check([&] {
        rdd::setFileOpHook([&](const std::string& path, rdd::FileOp) {
            if (!rdd::isJournalName(path)) return 0;
            if (std::this_thread::get_id() != windowThread) tops.push_back("<another thread>");
            else tops.push_back(xbp::modalTop() == caseWindow() ? "<case window>" : topTitle());
            return 0;
        });
    });
    s.key(xbp::xbeK_F10);
    s.check([&] {
        rdd::setFileOpHook({});
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    ASSERT_FALSE(tops.empty());
    for (const std::string& top : tops) EXPECT_NE(top.find("Rechnung zu Auftrag   1043"), std::string::npos) << top;
    EXPECT_EQ(orderLines(1043), (std::vector<std::string>{"743: 1 1:Erdbestattungssarg Kiefer natur:890.00"}));
}

}  // namespace
}  // namespace zev::e2e

// The batch entry of invoice lines: lines for several orders, the order field and its
// lookup, the posting into auftr and the case totals, and the report of lines not posted.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "e2e_fixture.h"
#include "invoicing/invoice_editor.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "station.h"

namespace zev::e2e {
namespace {

class BatchEntryTest : public E2eTest {
protected:
    // The last n stored lines of an order, without their record numbers.
    std::vector<std::string> lastLines(double order, size_t n) {
        std::vector<std::string> out;
        for (const std::string& l : orderLines(order)) out.push_back(l.substr(l.find(':') + 1));
        return std::vector<std::string>(out.end() - std::min(n, out.size()), out.end());
    }
    // The stored lines of an order as "kind|VAT key|description", in record order.
    std::vector<std::string> kindsVatAndTexts(double order) {
        std::vector<std::string> stored;
        withTable("auftr", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1))
                if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == order)
                    stored.push_back(a.fieldGet(a.fieldPos("KENNZ")).str() + "|" + a.fieldGet(a.fieldPos("MWST_SCHL")).str() +
                                     "|" + trimmed(a.fieldGet(a.fieldPos("BEZEICH"))));
        });
        return stored;
    }
};

TEST_F(BatchEntryTest, LinesOfSeveralOrdersArePostedIntoTheirOrdersAndUnknownOrdersReported) {
    const double total1041 = caseField(1041, "RECHBTR0EU").n();
    xbp::ScriptedUser s;
    press(s, "Stapel-Eingabe");
    s.check([] {
        EXPECT_EQ(topTitle(), "Stapel-Eingabe von Rechnungspositionen");
        EXPECT_EQ(shownVar("oSle"), "1042");
        EXPECT_EQ(shownVar("oSleR"), "R");
        EXPECT_EQ(rdd::workspace().area(14).lastRec(), 50u);
        ASSERT_EQ(modalGrid()->colCount(), 7);
        modalGrid()->setColPos(2);
    });
    s.type("1010").key(13);  // the line takes the order of the order field
    s.check([] {
        rdd::WorkArea& b = rdd::workspace().area(14);
        b.goTo(1);
        EXPECT_EQ(b.fieldGet(b.fieldPos("AUFTRNR")).n(), 1042.0);
        EXPECT_EQ(trimmed(b.fieldGet(b.fieldPos("BEZEICH"))), "Erdbestattungssarg Kiefer natur");
        b.goTo(2);
    });
    s.key(27).key(xbp::xbeK_HOME);
    s.type("1041").key(9).key(9).type("Kranz").key(9).key(25).type("50").key(13);
    s.key(27).key(xbp::xbeK_HOME);
    s.type("4711").key(9).key(9).type("Unbekannt").key(9).key(25).type("10").key(13);
    s.key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_NE(topText().find("Nicht gebuchte Zeilen:"), std::string::npos);
        EXPECT_NE(topText().find("4711 Unbekannt 10.00 (Auftrag fehlt)"), std::string::npos) << topText();
    });
    s.key(xbp::xbeK_SPACE);  // presses the box's OK, which has the focus
    s.check([] {  // the line not posted is shown again, alone
        EXPECT_EQ(topTitle(), "Stapel-Eingabe von Rechnungspositionen");
        rdd::WorkArea& b = rdd::workspace().area(14);
        b.goTo(1);
        EXPECT_EQ(b.fieldGet(b.fieldPos("AUFTRNR")).n(), 4711.0);
        b.goTo(2);
        EXPECT_EQ(b.fieldGet(b.fieldPos("AUFTRNR")).n(), 0.0);
        b.goTo(1);
    });
    s.key(27).answer(7);  // the clerk drops it
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), 1042.0);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(lastLines(1042, 1), (std::vector<std::string>{"0117:Erdbestattungssarg Kiefer natur:890.00"}));
    EXPECT_EQ(caseField(1042, "RECHBTR0EU").n(), 7358.80);
    EXPECT_EQ(caseField(1042, "RECHBETR0").n(), 14392.56);  // the total times the factor
    EXPECT_EQ(caseField(1042, "RECHSUMEU").n(), 7358.80);
    EXPECT_EQ(lastLines(1041, 1)[0].substr(0, 1), "0");
    EXPECT_EQ(lastLines(1041, 1)[0].substr(4), ":Kranz:50.00");
    EXPECT_EQ(caseField(1041, "RECHBTR0EU").n(), total1041 + 50);
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 4711), 0);
}

// "~Such" lists auftr at the typed order; the chosen line's order goes into the order field,
// and into the current batch line only while it has none; Esc takes nothing, closing the
// list takes its line.
TEST_F(BatchEntryTest, TheLookupListsTheStoredLinesAndGivesTheChosenOrder) {
    auto typeOrder = [](xbp::ScriptedUser& s, const char* text) {
        s.check([text] {
            std::dynamic_pointer_cast<xbp::XbpSLE>(xbp::partOf(vars::get("oSle")))->setData(Value(text));
        });
        s.click([] { return button("Such", xbp::modalTop()); });
    };
    auto lineOrder = [] {
        rdd::WorkArea& b = rdd::workspace().area(14);
        return b.fieldGet(b.fieldPos("AUFTRNR")).n();
    };
    auto listedLine = [] {
        rdd::WorkArea& a = rdd::workspace().area(3);
        return strN(a.fieldGet(a.fieldPos("AUFTRNR")).n(), 6, 0) + a.fieldGet(a.fieldPos("KENNZ")).str() +
               a.fieldGet(a.fieldPos("ZEILE")).str();
    };
    xbp::ScriptedUser s;
    press(s, "Stapel-Eingabe");
    typeOrder(s, "1041");
    s.check([&] {
        EXPECT_EQ(topTitle(), "Aufstellung zu   1041");
        EXPECT_EQ(listedLine(), "  10411 1");  // the order's first line
    });
    s.key(xbp::xbeK_UP).key(13);  // the line before: the last one of order 1040
    s.check([&] {
        EXPECT_EQ(topTitle(), "Stapel-Eingabe von Rechnungspositionen");
        EXPECT_EQ(shownVar("oSle"), "  1040");
        EXPECT_EQ(lineOrder(), 1040.0);
    });
    typeOrder(s, "1040");
    s.key(xbp::xbeK_UP).key(13);  // order 1039 chosen: the line keeps its order
    s.check([&] {
        EXPECT_EQ(shownVar("oSle"), "  1039");
        EXPECT_EQ(lineOrder(), 1040.0);
    });
    typeOrder(s, "4711");  // no lines: the list starts at the end of the table
    s.check([&] {
        EXPECT_EQ(topTitle(), "Aufstellung zu   4711");
        EXPECT_EQ(listedLine(), "  1042216");  // the last line in key order
    });
    s.key(27);
    s.check([&] {
        EXPECT_EQ(trimmed(Value(shownVar("oSle"))), "4711");
        EXPECT_EQ(lineOrder(), 1040.0);
    });
    typeOrder(s, "1041");
    s.closeWindow([] { return xbp::modalTop(); });  // closing the list takes its line
    s.check([] { EXPECT_EQ(shownVar("oSle"), "  1041"); });
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// The window's close button leaves with posting, as F10 does.
TEST_F(BatchEntryTest, TheCloseButtonPostsTheLines) {
    const double total = caseField(1041, "RECHBTR0EU").n();
    xbp::ScriptedUser s;
    press(s, "Stapel-Eingabe");
    s.type("1041").key(9).key(9).type("Kranz").key(9).key(25).type("50").key(13).key(27);
    s.closeWindow([] { return xbp::modalTop(); });
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(lastLines(1041, 1)[0].substr(4), ":Kranz:50.00");
    EXPECT_EQ(caseField(1041, "RECHBTR0EU").n(), total + 50);
}

// A line typed as an own service ("1") takes the full VAT key, an outside service ("2") none,
// as the articles of each kind carry them; an article's line keeps the article's key when its
// description is changed. The posting stores the keys in auftr. A kind code typed as article
// number is left with a click on the description cell: Enter and Tab look every number up as
// an article.
TEST_F(BatchEntryTest, ATypedServiceTakesTheVatKeyOfItsKind) {
    struct Line {
        const char* article;
        const char* description;
        const char* stored;  // kind, VAT key and description
    };
    const Line lines[] = {
        {"1", "Trauerbegleitung", "1|3|Trauerbegleitung"},
        {"2", "Blumen Meyer", "2| |Blumen Meyer"},
        {"2330", "Kranz mit Schleife und Band", "2|2|Kranz mit Schleife und Band"},
    };
    xbp::ScriptedUser s;
    press(s, "Stapel-Eingabe");
    int row = 0;
    for (const Line& l : lines) {
        if (++row > 1) s.key(27).key(xbp::xbeK_HOME);
        s.type("1041").key(9).type(l.article);
        if (std::string(l.article).size() == 1) {
            s.check([row] {
                xbp::XbpBrowsePtr b = modalGrid();
                auto cells = b->getColumn(3)->dataArea();
                const Value r = cells->cellRect(row);
                ASSERT_TRUE(r.isArray());
                xbp::sendNativeClick(cells, {static_cast<int>((r.at(1).n() + r.at(3).n()) / 2),
                                             static_cast<int>((r.at(2).n() + r.at(4).n()) / 2)});
            });
        } else {
            s.key(9).key(25);
        }
        s.type(l.description).key(9).key(25).type("10").key(13);
    }
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::vector<std::string> stored = kindsVatAndTexts(1041);
    ASSERT_GE(stored.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i].article);
        EXPECT_EQ(stored[stored.size() - std::size(lines) + i], lines[i].stored);
    }
}

// "1" and "2" typed as article number are the kinds of a typed line however the cell is left:
// with Tab, Enter, Shift+Tab or after the pick list (F4) left with Esc, which gives back what
// was typed. The first line has no order of its own and takes the order field's, the others
// the order of the line before. An unknown number left with Tab opens the pick list; Esc there
// leaves the clerk in the cell with the number typed.
TEST_F(BatchEntryTest, AKindCodeIsTheKindOfTheLineHoweverTheCellIsLeft) {
    using S = xbp::ScriptedUser;
    auto editing = [](const std::string& text) {
        return [text] {
            auto get = std::dynamic_pointer_cast<xbp::XbpSLE>(xbp::focusPart());
            ASSERT_TRUE(get);
            EXPECT_EQ(modalGrid()->colPos(), 2);
            EXPECT_EQ(trimmed(Value(get->editBuffer())), text);
        };
    };
    struct Line {
        const char* description;
        std::function<void(S&)> kind;  // from the article cell on to the description cell
        const char* stored;            // kind, VAT key and description
    };
    const std::vector<Line> lines = {
        {"Grabpflege Winter", [](S& s) { s.type("1").key(9); }, "1|3|Grabpflege Winter"},
        {"Blumen Meyer", [](S& s) { s.type("2").key(13).key(xbp::xbeK_UP).key(9); }, "2| |Blumen Meyer"},
        {"Trauerfeier", [](S& s) { s.type("1").key(xbp::xbeK_SH_TAB).key(9).key(9); }, "1|3|Trauerfeier"},
        {"Kaffeetafel",
         [editing](S& s) {
             s.type("1").key(xbp::xbeK_F4);
             s.check([] { EXPECT_EQ(topTitle(), "Artikel/Leistung auswählen"_cp); });
             s.key(27);
             s.check(editing("1"));
             s.key(9);
         },
         "1|3|Kaffeetafel"},
        {"Musik",
         [editing](S& s) {
             s.type("4711").key(9);
             s.check([] { EXPECT_EQ(topTitle(), "Artikel/Leistung auswählen"_cp); });
             s.key(27);
             s.check(editing("4711"));
             s.key(xbp::xbeK_HOME).key(25).type("2").key(9);
         },
         "2| |Musik"},
    };
    S s;
    press(s, "Stapel-Eingabe");
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) s.key(27);  // Enter left the amount for the next line
        s.check([] { modalGrid()->setColPos(2); });
        lines[i].kind(s);
        s.type(lines[i].description).key(9).key(25).type("10").key(13);
    }
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::vector<std::string> stored = kindsVatAndTexts(1042);
    for (const Line& l : lines) {
        SCOPED_TRACE(l.description);
        EXPECT_NE(std::find(stored.begin(), stored.end(), l.stored), stored.end());
    }
}

// An amount typed and never confirmed is posted, whether the window is left with F10 or with
// its close button.
TEST_F(BatchEntryTest, ATypedAmountIsPostedHoweverTheWindowIsLeft) {
    const double total = caseField(1041, "RECHBTR0EU").n();
    const std::vector<std::pair<const char*, std::function<void(xbp::ScriptedUser&)>>> ways = {
        {"50", [](xbp::ScriptedUser& s) { s.key(xbp::xbeK_F10); }},
        {"60", [](xbp::ScriptedUser& s) { s.closeWindow([] { return xbp::modalTop(); }); }},
    };
    xbp::ScriptedUser s;
    for (const auto& [amount, leave] : ways) {
        press(s, "Stapel-Eingabe");
        s.type("1041").key(9).key(9).type("Kranz Gemeinde").key(9).type(amount);
        leave(s);
        s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    }
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const auto last = lastLines(1041, 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].substr(4), ":Kranz Gemeinde:50.00");
    EXPECT_EQ(last[1].substr(4), ":Kranz Gemeinde:60.00");
    EXPECT_EQ(caseField(1041, "RECHBTR0EU").n(), total + 110);
}

// A search by name leaves the case table on its name index; the posting still finds every
// order by its number.
TEST_F(BatchEntryTest, AfterASearchByNameTheLinesArePostedIntoTheirOrders) {
    const double total = caseField(1041, "RECHBTR0EU").n();
    xbp::ScriptedUser s;
    press(s, "Suchen");
    s.type("v kück"_cp).key(13).key(13);
    s.check([] {
        ASSERT_EQ(caseNumber(), 1007.0);
        ASSERT_EQ(cases().order(), 2);
    });
    press(s, "Stapel-Eingabe");
    s.type("1041").key(9).key(9).type("Kranz").key(9).key(25).type("50").key(13);
    s.key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topText();
        EXPECT_EQ(caseNumber(), 1007.0);
        EXPECT_EQ(cases().order(), 2);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(lastLines(1041, 1)[0].substr(4), ":Kranz:50.00");
    EXPECT_EQ(caseField(1041, "RECHBTR0EU").n(), total + 50);
}

TEST_F(BatchEntryTest, EscWithNoPostsNothingAndErasesTheWorkCopy) {
    const int lines = countWhere("auftr", "AUFTRNR", 1042);
    xbp::ScriptedUser s;
    press(s, "Stapel-Eingabe");
    s.check([] { modalGrid()->setColPos(2); });
    s.type("1010").key(13).key(27).key(27);
    s.check([] { EXPECT_EQ(topTitle(), "Programm Stapeleingabe beenden."); });
    s.answer(7);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 1042), lines);
    EXPECT_EQ(std::system(("ls " + dir() + "/auf5* >/dev/null 2>&1").c_str()) == 0, false);
}

// Another workstation holding the invoice work copy of 1041, as while it edits those invoices.
void startStationEditing1041(std::unique_ptr<Station>& station) {
    rdd::workspace().area(3).copyStructure("r_1041");
    station = std::make_unique<Station>();
    ASSERT_EQ(station->read(), "ready");
    station->send("hold r_1041");
    ASSERT_EQ(station->read(), "ok");
}

TEST_F(BatchEntryTest, InNetworkOperationTheUsersAreWarnedAndAnOrderBeingEditedIsNotPosted) {
    setSetting("LOC_OR_NET", Value("N"));
    const int lines = countWhere("auftr", "AUFTRNR", 1041);
    std::unique_ptr<Station> station;
    xbp::ScriptedUser s;
    s.check([&station] { startStationEditing1041(station); });
    press(s, "Stapel-Eingabe");
    s.type("1041").key(9).key(9).type("Kranz").key(9).key(25).type("50").key(13);
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_NE(topText().find("K E I N Benutzer darf jetzt"), std::string::npos) << topText(); });
    s.key(13);
    s.check([] { EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText(); });
    s.key(27);
    s.check([] { EXPECT_NE(topText().find("1041 Kranz 50.00 (Rechnung in Bearbeitung)"), std::string::npos) << topText(); });
    s.key(13);
    s.check([] { EXPECT_EQ(topTitle(), "Stapel-Eingabe von Rechnungspositionen"); });
    s.key(27).answer(7);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 1041), lines);
}

// A workstation that died inside a posting leaves the invoice locks of the orders it named
// behind, held by nobody: the next posting into such an order takes the lock over without a
// "wird schon bearbeitet!".
TEST_F(BatchEntryTest, AnOrderLockLeftByAPostingThatDiedIsTakenOverWithoutAWord) {
    setSetting("LOC_OR_NET", Value("N"));
    const size_t lines = orderLines(1042).size();
    xbp::ScriptedUser s;
    s.check([] {
        const std::string file = vars::get("cDatver").str() + invoicing::invoiceCopyName(1042) + ".dbf";
        const pid_t dead = ::fork();
        if (dead == 0) {  // takes the lock as a posting does and dies holding it
            invoicing::HeldFile held;
            ::_exit(held.create(file) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(dead, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(std::filesystem::exists(file));
    });
    press(s, "Stapel-Eingabe");
    s.check([] { modalGrid()->setColPos(2); });
    s.type("1010").key(13).key(27);
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_NE(topText().find("K E I N Benutzer darf jetzt"), std::string::npos) << topText(); });
    s.key(13);
    s.check([] {
        EXPECT_EQ(topText().find("wird schon bearbeitet"), std::string::npos) << topText();
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(1042).size(), lines + 1);
    EXPECT_EQ(lastLines(1042, 1), (std::vector<std::string>{"0117:Erdbestattungssarg Kiefer natur:890.00"}));
    EXPECT_FALSE(std::filesystem::exists(dir() + "/r_1042.dbf"));
}

// A posting holds the invoice lock of every order it has posted into until the posting is
// stored: another workstation cannot open 1042's invoices while the posting still waits on
// 1041 and has not stored 1042's line yet.
TEST_F(BatchEntryTest, APostingHoldsTheOrdersItPostedIntoUntilItIsStored) {
    setSetting("LOC_OR_NET", Value("N"));
    std::unique_ptr<Station> station;
    xbp::ScriptedUser s;
    s.check([&station] { startStationEditing1041(station); });
    press(s, "Stapel-Eingabe");
    s.check([] { modalGrid()->setColPos(2); });
    s.type("1010").key(13);  // a line of 1042, posted first
    s.key(27).key(xbp::xbeK_HOME);
    s.type("1041").key(9).key(9).type("Kranz").key(9).key(25).type("50").key(13);
    s.key(xbp::xbeK_F10);
    s.key(13);
    s.check([this] {
        EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText();
        EXPECT_TRUE(std::filesystem::exists(dir() + "/r_1042.dbf"));
        EXPECT_TRUE(rdd::isFileHeld(dir() + "/r_1042.dbf")) << "1042 given free before its line is stored";
    });
    s.key(27);
    s.check([] { EXPECT_NE(topText().find("1041 Kranz 50.00 (Rechnung in Bearbeitung)"), std::string::npos) << topText(); });
    s.key(13);
    s.key(27).answer(7);
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(lastLines(1042, 1), (std::vector<std::string>{"0117:Erdbestattungssarg Kiefer natur:890.00"}));
    EXPECT_FALSE(std::filesystem::exists(dir() + "/r_1042.dbf"));
}

// KAVELX.EXE: every batch line goes to invoice 2, numbered behind all the order's lines; the
// invoice-2 total becomes the sum of the order's invoice-2 lines, whatever it held, with its
// twin in the other currency.
TEST_F(BatchEntryTest, KavelxPostsIntoInvoiceTwoWithTheSumOfItsLines) {
    appendRecord("auftr", {{"AUFTRNR", Value(1041.0)}, {"RN", Value("2")}, {"KENNZ", Value("2")}, {"ZEILE", Value("19")},
                           {"BEZEICH", Value("Grabpflege")}, {"BETRAGEU", Value(30.0)}, {"BETRAG", Value(58.67)}});
    withTable("best", [](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == 1041) a.fieldPut(a.fieldPos("RECHBTR2EU"), Value(999.0));
    });
    const double mainTotal = caseField(1041, "RECHBTR0EU").n();
    const std::string exe = macro::appName();
    macro::setAppName("kavelx");
    xbp::ScriptedUser s;
    press(s, "Stapel-Eingabe");
    s.type("1041").key(9).key(9).type("Kranz").key(9).key(25).type("50").key(13);
    s.key(27).key(xbp::xbeK_HOME);
    s.type("1041").key(9).key(9).type("Blumen").key(9).key(25).type("20").key(13);
    s.key(xbp::xbeK_F10);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), 1042.0);
    });
    quit(s);
    const std::string how = runProgram(s);
    macro::setAppName(exe);
    EXPECT_EQ(how, "quit");
    EXPECT_EQ(lastLines(1041, 3), (std::vector<std::string>{"2219:Grabpflege:30.00", "2220:Kranz:50.00", "2221:Blumen:20.00"}));
    EXPECT_EQ(caseField(1041, "RECHBTR2EU").n(), 100.0);
    EXPECT_EQ(caseField(1041, "RECHBETR2").n(), 195.58);
    EXPECT_EQ(caseField(1041, "RECHBTR0EU").n(), mainTotal);
}

// KALDREX.EXE: once the batch entry was open, articles carry the price of vk_preis1, also in
// the invoice editor (opened there with Alt+Y as well).
TEST_F(BatchEntryTest, KaldrexTakesTheThirdPriceAfterTheBatchEntry) {
    withTable("art", [](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            if (trimmed(a.fieldGet(1)) == "1010") a.fieldPut(a.fieldPos("VK_PREIS1"), Value(999.0));
    });
    const std::string exe = macro::appName();
    macro::setAppName("kaldrex");
    xbp::ScriptedUser s;
    s.key(xbp::altKey('S')).type("1043").key(13);
    press(s, "Stapel-Eingabe");
    s.key(27).answer(7);
    s.key(xbp::altKey('Y'));
    s.check([] { EXPECT_EQ(topTitle(), "Noch keine Rechnung"); });
    s.answer(7);
    s.check([] { EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag   1043", 0), 0u); });
    s.type("1010").key(13);
    s.check([] {
        Value v = vars::get("oSle");
        auto sle = v.isObject() ? std::dynamic_pointer_cast<xbp::XbpSLE>(v.obj()) : nullptr;
        EXPECT_EQ(sle ? sle->editBuffer() : "", "  999.00");
    });
    s.key(27).key(27).answer(7);
    quit(s);
    const std::string how = runProgram(s);
    macro::setAppName(exe);
    EXPECT_EQ(how, "quit");
}

}  // namespace
}  // namespace zev::e2e

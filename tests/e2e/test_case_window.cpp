// The case window from start to exit: opening on the stored case, the exit question with No
// and Yes, the stored order number and the restart on it.
#include "e2e_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLibraryInfo>
#include <QThread>
#include <QWidget>

#include <functional>
#include <set>

#include "cases/totals.h"
#include "platform/gra/printer.h"
#include "platform/macro/stdlib.h"
#include "platform/xbp/first_paint.h"

namespace zev::e2e {
namespace {

class CaseWindowTest : public E2eTest {};

// The longest a case waits for a state it needs: long enough for a machine at load 20.
constexpr int kStateWaitMs = 60000;

// Runs the event loop until `reached` answers true or kStateWaitMs have passed; answers
// whether the state was reached.
bool waitUntil(const std::function<bool()>& reached) {
    QElapsedTimer clock;
    clock.start();
    while (!reached()) {
        if (clock.elapsed() > kStateWaitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

TEST_F(CaseWindowTest, OpensOnTheStoredCaseWithTheExactTitle) {
    xbp::ScriptedUser s;
    s.check([] {
        auto w = caseWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->title.str(), "Vuvaderungs-Verwaltungs-Sorgan  -  Vuvaderungen Z.E.V.  -  Brackwelde");
        EXPECT_EQ(w->currentPos(), (xbp::XbpPoint{5, 30}));
        EXPECT_EQ(w->currentSize(), (xbp::XbpSize{790, 570}));
        EXPECT_EQ(caseNumber(), 1042);  // pubauf of the sample settings
        EXPECT_EQ(shown("NAME"), "Hinrichs");
        EXPECT_FALSE(control("AUFTRNR")->isEnabled());
        EXPECT_TRUE(control("NAME")->isEnabled());
        EXPECT_EQ(xbp::focusPart(), control("NAME"));  // the fifth entry field
        EXPECT_EQ(vars::get("nXmod").n(), 350);
        EXPECT_EQ(vars::get("nYmod").n(), 250);
        EXPECT_EQ(vars::get("nFontR").str(), "8.Arial");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// The printing libraries are loaded on a thread of their own once the case window is drawn
// and has settled: not before its first paint, nor while the window goes on drawing (which
// would then share the processor and the loader with them), and still ahead of the first
// preview, without a key pressed.
TEST_F(CaseWindowTest, ThePrintingLibrariesAreLoadedOnceTheWindowIsDrawn) {
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/printsupport";
    if (QDir(plugins).entryList({"*.so"}, QDir::Files).isEmpty()) GTEST_SKIP() << "no print support plugin";
    gra::PrinterSystem::forgetLoadAheadForTest();  // an earlier case of this process loaded them
    // The libraries loaded when the case window paints for the first time (-1: not yet painted).
    struct FirstPaint : QObject {
        int loaded = -1;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto w = caseWindow();
            if (loaded < 0 && e->type() == QEvent::Paint && w && w->widget() && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == w->widget()->window())
                loaded = gra::PrinterSystem::waitForLoadAhead();
            return false;
        }
    } paint;
    qApp->installEventFilter(&paint);
    xbp::ScriptedUser s;
    s.check([&paint] {
        const bool painted = waitUntil([&] { return paint.loaded >= 0; });
        ASSERT_TRUE(painted) << "the case window was not painted within " << kStateWaitMs << " ms";
        EXPECT_EQ(paint.loaded, 0) << "the printing libraries were loaded before the window's first paint";
        // The window goes on drawing, a paint every few milliseconds, with the event loop running
        // in between. Loading may begin only after a pause in the drawing as long as the quiet
        // time; when this thread was held up that long between two paints (a busy machine),
        // the loading may rightly begin and nothing more is shown.
        QWidget* window = caseWindow()->widget()->window();
        QElapsedTimer drawing, sincePaint;
        drawing.start();
        while (drawing.elapsed() < 20 * xbp::kSettleQuietMs) {
            window->repaint();
            sincePaint.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            const bool heldUp = sincePaint.elapsed() >= xbp::kSettleQuietMs;
            const int loaded = gra::PrinterSystem::waitForLoadAhead();
            if (heldUp) break;
            ASSERT_EQ(loaded, 0) << "the printing libraries were loaded while the case window was still drawing, "
                                 << drawing.elapsed() << " ms after its first paint";
            QThread::msleep(5);
        }
        int loaded = 0;
        waitUntil([&] { return (loaded = gra::PrinterSystem::waitForLoadAhead()) > 0; });
        EXPECT_GT(loaded, 0) << "the printing libraries were not loaded within " << kStateWaitMs
                             << " ms of the case window's last drawing";
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    qApp->removeEventFilter(&paint);
}

// Tab and Shift+Tab never stop on the disabled order number, which shows the disabled look; a
// read-only total is a stop (to mark and copy) but shows the window face, not the focus
// colours, while it has the focus.
TEST_F(CaseWindowTest, TabPassesTheOrderNumberAndTotalsLookReadOnly) {
    xbp::ScriptedUser s;
    auto seen = std::make_shared<std::set<const xbp::XbpPart*>>();
    auto totalFocused = std::make_shared<bool>(false);
    for (int key : {xbp::xbeK_TAB, xbp::xbeK_SH_TAB})
        for (int i = 0; i < 50; ++i) {
            s.key(key);
            s.check([seen, totalFocused] {
                xbp::XbpPtr f = xbp::focusPart();
                seen->insert(f.get());
                xbp::XbpPtr total = control(vars::get("r_b_0").str());
                if (f != total) return;
                *totalFocused = true;
                EXPECT_EQ(total->widget()->palette().color(QPalette::Active, QPalette::Base),
                          QApplication::palette().color(QPalette::Active, QPalette::Window));
            });
        }
    s.check([seen, totalFocused] {
        xbp::XbpPtr number = control("AUFTRNR");
        EXPECT_FALSE(seen->count(number.get()));
        EXPECT_TRUE(*totalFocused);
        EXPECT_FALSE(number->widget()->isEnabled());
        EXPECT_EQ(number->widget()->palette().color(QPalette::Disabled, QPalette::Base),
                  QApplication::palette().color(QPalette::Disabled, QPalette::Base));
        EXPECT_EQ(shown("AUFTRNR"), "1042");
        EXPECT_EQ(caseNumber(), 1042);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

// Rebuilding the totals re-opens the case table; the window must neither see the moves of
// that pass nor stand on another case afterwards.
TEST_F(CaseWindowTest, RebuildingTheTotalsLeavesTheWindowOnItsCase) {
    xbp::ScriptedUser s;
    s.check([] {
        SummenSetzen();
        EXPECT_EQ(caseNumber(), 1042);
        EXPECT_EQ(shown("NAME"), "Hinrichs");
        EXPECT_EQ(shown("AUFTRNR"), "1042");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(CaseWindowTest, EscAnsweredNoStaysThenYesStoresTheCaseForTheNextStart) {
    xbp::ScriptedUser s;
    s.key(27).answer(7);  // No: the window stays, nothing written
    s.check([] { EXPECT_EQ(caseNumber(), 1042); });
    s.key(xbp::xbeK_F10).answer(2);  // Cancel
    press(s, "Ende");
    s.check([] { EXPECT_EQ(caseNumber(), 1045); });
    s.key(27).answer(6);
    EXPECT_EQ(runProgram(s), "quit");
    withTable("mwstdat", [](rdd::WorkArea& a) {
        a.goTop();
        EXPECT_EQ(a.fieldGet(a.fieldPos("PUBAUF")).str(), "  1045");
    });

    xbp::ScriptedUser again;
    again.check([] {
        EXPECT_EQ(caseNumber(), 1045);
        EXPECT_EQ(shown("NAME"), "Bosse");
    });
    quit(again);
    EXPECT_EQ(runProgram(again), "quit");
}

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

class HotKeyTest : public E2eTest {};

TEST_F(HotKeyTest, F1ShowsTheOperatingNotesAndGivesTheFocusBack) {
    xbp::ScriptedUser s;
    s.key(xbp::xbeK_F1);
    s.check([] {
        EXPECT_EQ(topTitle(), "Bedienungshinweise");
        auto top = xbp::modalTop();
        ASSERT_TRUE(top);
        EXPECT_EQ(top->currentSize(), (xbp::XbpSize{600, 480}));
        auto mle = std::dynamic_pointer_cast<xbp::XbpMLE>(xbp::focusPart());
        ASSERT_TRUE(mle);
        EXPECT_NE(mle->editBuffer().find("BEDIENUNGSHINWEISE"), std::string::npos);
    });
    s.key(27);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(xbp::focusPart(), control("NAME"));
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(HotKeyTest, AltZPutsTheFieldValuesOnTheClipboard) {
    xbp::ScriptedUser s;
    s.key(xbp::altKey('Z'));
    s.check([] {
        const std::string text = xbp::XbpClipboard::text();
        EXPECT_EQ(text.rfind("\r\n  1042\r\n", 0), 0u) << text;  // the order number comes first
        EXPECT_NE(text.find("\r\nHinrichs\r\n"), std::string::npos);
        EXPECT_NE(text.find("\r\nKirchstraße 15\r\n"_cp), std::string::npos);
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
}

TEST_F(HotKeyTest, AltF12RecomputesTheTotalsOfEveryCase) {
    // The worked example: lines of invoice " " for 100.00 and 50.00, of invoice "1" for
    // 20.00, insurance entries of 30.00 and 40.00.
    appendRecord("best", {{"AUFTRNR", Value(5.0)}, {"NAME", Value("Beispiel")}, {"RECHSUMEU", Value(999.0)}});
    for (double paid : {30.0, 40.0})
        appendRecord("vv", {{"AUFTRNR", Value(5.0)}, {"BEZ_BETREU", Value(paid)}, {"BEZ_BETRAG", Value(paid * 2)}});
    int line = 0;
    for (auto [rn, amount] : {std::pair{" ", 100.0}, {" ", 50.0}, {"1", 20.0}})
        appendRecord("auftr", {{"AUFTRNR", Value(5.0)}, {"RN", Value(rn)}, {"KENNZ", Value("1")},
                               {"ZEILE", Value(strN(++line, 2, 0))}, {"BETRAGEU", Value(amount)}});
    xbp::ScriptedUser s;
    s.key(xbp::altKey('A'));  // the first case: 5
    s.check([] {
        EXPECT_EQ(caseNumber(), 5);
        EXPECT_EQ(shown("RECHSUMEU"), "999,00");
    });
    s.key(xbp::xbeK_ALT_F12);
    s.check([] {
        EXPECT_EQ(caseNumber(), 5);
        EXPECT_EQ(cases().order(), 1);
        EXPECT_EQ(shown("VERS_SUMEU"), "70,00");
        EXPECT_EQ(shown("RECHBTR0EU"), "150,00");
        EXPECT_EQ(shown("RECHBTR1EU"), "20,00");
        EXPECT_EQ(shown("RECHSUMEU"), "170,00");
        EXPECT_EQ(shown("TOTALEU"), "100,00");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_DOUBLE_EQ(caseField(5, "VERS_SUMEU").n(), 70);
    EXPECT_DOUBLE_EQ(caseField(5, "RECHBTR0EU").n(), 150);
    EXPECT_DOUBLE_EQ(caseField(5, "RECHBTR1EU").n(), 20);
    EXPECT_DOUBLE_EQ(caseField(5, "RECHBTR2EU").n(), 0);
    EXPECT_DOUBLE_EQ(caseField(5, "RECHBTR3EU").n(), 0);
    EXPECT_DOUBLE_EQ(caseField(5, "RECHSUMEU").n(), 170);
    EXPECT_DOUBLE_EQ(caseField(5, "TOTALEU").n(), 100);
    EXPECT_DOUBLE_EQ(caseField(5, "VERS_SUM").n(), 0);  // the DM fields are left alone
}

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

class LaterServicesTest : public E2eTest {};

TEST_F(LaterServicesTest, PrintWithoutTheCaseSheetSaysSoInvoicesOpenExceptInTheNotes) {
    const std::string noSheet = "Formular \"Bl_b\" nicht gefunden.|";
    ::unlink("Bl_b.dbf");
    xbp::ScriptedUser s;
    for (int key : {xbp::altKey('D'), int(xbp::xbeK_CTRL_D)}) {
        s.key(key);
        s.check([noSheet] { EXPECT_EQ(topText(), noSheet); });
        s.answer(1);
        s.check([] { EXPECT_EQ(xbp::focusPart(), control("NAME")); });
    }
    s.key(xbp::altKey('X'));
    s.check([] { EXPECT_EQ(topTitle().rfind("Rechnung zu Auftrag   1042", 0), 0u); });
    s.key(27).answer(7);  // left without saving
    s.check([] { EXPECT_EQ(xbp::focusPart(), control("NAME")); });
    // In the notes the hot keys are the memo's: nothing opens.
    s.check([] { xbp::SetAppFocus(control("NOTIZ")); });
    s.key(xbp::altKey('D')).key(xbp::altKey('X')).key(xbp::xbeK_F1).key(xbp::altKey('Z'));
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(xbp::focusPart(), control("NOTIZ"));
    });
    s.key(27).answer(6);  // Esc still asks for the exit
    EXPECT_EQ(runProgram(s), "quit");
}

}  // namespace
}  // namespace zev::e2e

namespace zev::e2e {
namespace {

TEST_F(CaseWindowTest, NotesBeingTypedAreStoredWhenTheExitIsConfirmed) {
    xbp::ScriptedUser s;
    s.check([] { xbp::SetAppFocus(control("NOTIZ")); });
    s.type("Sarg bestellt. ").key(27).answer(6);  // the notes are not left before the exit
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "NOTIZ")).rfind("Sarg bestellt. ", 0), 0u);
}

// The notes are stored as soon as they are left: a program that ends on the case without its
// exit or a record move (killed) keeps the lines typed into them.
TEST_F(CaseWindowTest, NotesAreStoredWhenTheyAreLeft) {
    xbp::ScriptedUser s;
    s.check([] { xbp::SetAppFocus(control("NOTIZ")); });
    s.key(xbp::xbeK_CTRL_HOME).type("Urne bestellt").key(xbp::xbeK_ENTER);
    s.type("Pastor Lange angerufen").key(xbp::xbeK_ENTER);
    s.click([] { return control("VORNAME"); });
    s.check([] {
        EXPECT_EQ(xbp::focusPart(), control("VORNAME"));
        EXPECT_EQ(caseNumber(), 1042);
        const std::string notes = caseText("NOTIZ");
        EXPECT_EQ(notes.rfind("Urne bestellt\r\nPastor Lange angerufen\r\n", 0), 0u) << notes;
    });
    EXPECT_EQ(runProgram(s), "done");
    const std::string notes = trimmed(caseField(1042, "NOTIZ"));
    EXPECT_EQ(notes.rfind("Urne bestellt\r\nPastor Lange angerufen\r\n", 0), 0u) << notes;
}

// A field typed back to the value it showed when the case was read is stored again: the
// table holds what the screen shows, also when the program ends without its exit.
TEST_F(CaseWindowTest, AFieldTypedBackToItsReadValueIsStored) {
    const std::vector<int> retype = {xbp::xbeK_HOME, xbp::xbeK_CTRL_Y};
    xbp::ScriptedUser s;
    s.check([] { xbp::SetAppFocus(control("ANSP_TELP")); });
    for (int k : retype) s.key(k);
    s.type("04237 9999").key(xbp::xbeK_TAB);
    s.check([] { EXPECT_EQ(caseText("ANSP_TELP"), "04237 9999"); });
    s.key(xbp::xbeK_SH_TAB);
    for (int k : retype) s.key(k);
    s.type("04237 3561").key(xbp::xbeK_TAB);
    s.check([] {
        EXPECT_EQ(shown("ANSP_TELP"), "04237 3561");
        EXPECT_EQ(caseText("ANSP_TELP"), "04237 3561");
    });
    EXPECT_EQ(runProgram(s), "done");
    EXPECT_EQ(trimmed(caseField(1042, "ANSP_TELP")), "04237 3561");
}

// Enter, the arrows and Ctrl+Home/Ctrl+End keep their memo meaning in the notes: three lines
// typed there stay in the notes across a move to the next case and back, and no other field
// of the case changes.
TEST_F(CaseWindowTest, LinesTypedIntoTheNotesStayThere) {
    auto record = [this] {
        std::vector<std::string> r;
        settings().deleted = true;
        withTable("best", [&](rdd::WorkArea& a) {
            for (a.goTop(); !a.eof(); a.skip(1)) {
                std::string line;
                for (int f = 1; f <= a.fieldCount(); ++f)
                    if (a.fieldName(f) != "NOTIZ") {
                        const Value v = a.fieldGet(f);
                        line += (v.isDate() ? std::to_string(v.d()) : macro::displayText(v)) + "|";
                    }
                r.push_back(line);
            }
        });
        return r;
    };
    const std::vector<std::string> before = record();
    xbp::ScriptedUser s;
    s.check([] { xbp::SetAppFocus(control("NOTIZ")); });
    s.key(xbp::xbeK_CTRL_HOME).type("Zeile eins").key(xbp::xbeK_ENTER);
    s.type("Zeile zwei").key(xbp::xbeK_ENTER).key(xbp::xbeK_UP).key(xbp::xbeK_DOWN);
    s.type("Zeile drei").key(xbp::xbeK_ENTER).key(xbp::xbeK_CTRL_END).type(" Ende");
    s.check([] {
        EXPECT_EQ(xbp::focusPart(), control("NOTIZ"));
        EXPECT_EQ(caseNumber(), 1042);
    });
    press(s, "vor >");
    s.check([] { EXPECT_NE(caseNumber(), 1042); });
    press(s, "< zurück"_cp);
    s.check([] {
        EXPECT_EQ(caseNumber(), 1042);
        auto memo = std::dynamic_pointer_cast<xbp::XbpMLE>(control("NOTIZ"));
        ASSERT_TRUE(memo);
        EXPECT_EQ(memo->editBuffer().rfind("Zeile eins\r\nZeile zwei\r\nZeile drei\r\n", 0), 0u)
            << memo->editBuffer();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::string notes = trimmed(caseField(1042, "NOTIZ"));
    EXPECT_EQ(notes.rfind("Zeile eins\r\nZeile zwei\r\nZeile drei\r\n", 0), 0u) << notes;
    EXPECT_EQ(notes.substr(notes.size() - 5), " Ende");
    EXPECT_EQ(record(), before);
}

}  // namespace
}  // namespace zev::e2e

// Two whole programs on one working directory in network mode: the first runs in a process
// of its own (e2e_program), the second here under the scripted user. The second starts while
// the first shows a case; then they meet at a case field, at an order's invoice, at the batch
// posting and at a new order number, and nothing either of them stored is lost.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "e2e_fixture.h"
#include "platform/rdd/station_waits.h"
#include "platform/xbp/dialogs.h"
#include "start/all_or_nothing.h"
#include "start/table_routines.h"
#include "start/wait_notice.h"
#include "station.h"

namespace zev::e2e {
namespace {

// "Arbeitsplatz <host> (Prozess <pid>)", as a wait names a workstation of this machine.
std::string workstationText(long pid) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string h(host);
    for (char& c : h)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return "Arbeitsplatz " + h + " (Prozess " + std::to_string(pid) + ")";
}

std::string keys(std::initializer_list<int> ks) {
    std::string line = "key";
    for (int k : ks) line += " " + std::to_string(k);
    return line;
}

class TwoProgramsTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        setSetting("LOC_OR_NET", Value("N"));
        // A save waits for a lock held elsewhere at most this long, in both programs: long
        // enough for the other's save or release to come on a machine at load 20.
        start::setSaveLockWait(kSaveLockWait);
        ::setenv("ZEV_SAVE_LOCK_WAIT", std::to_string(kSaveLockWait).c_str(), 1);
    }
    void TearDown() override {
        start::setSaveLockWait(10);
        ::unsetenv("ZEV_SAVE_LOCK_WAIT");
        E2eTest::TearDown();
    }
    static constexpr double kSaveLockWait = 120;
    // The wait of a save that is to end by it: the lock it waits for is held throughout.
    static constexpr double kShortSaveLockWait = 2;
    // The first workstation, started and showing its case before this one starts.
    void startFirst() {
        first_ = std::make_unique<Station>(ZEV_E2E_PROGRAM);
        ASSERT_EQ(first_->read(), "ready");
        ASSERT_EQ(first_->ask("case"), "ok 1042");
    }
    // Asks the first workstation; a failed answer fails the test.
    std::string first(const std::string& command) { return first_->ask(command); }
    void expectFirst(const std::string& command, const std::string& answer = "ok") {
        EXPECT_EQ(first_->ask(command), answer) << command;
    }
    // The first workstation's topmost window: title and shown texts.
    std::string firstTop() { return first_->ask("top"); }
    // Ends the first workstation as its user does (Esc, "J").
    void endFirst() {
        expectFirst(keys({27}));
        first_->send("answer 6");
        EXPECT_EQ(first_->read(), "end quit");
        first_.reset();
    }
    // Lets the user of the first workstation go to a case with the case search.
    void firstGoesTo(int order) {
        expectFirst(keys({xbp::altKey('S')}));
        expectFirst("type " + std::to_string(order));
        expectFirst(keys({13}));
        EXPECT_EQ(first("case"), "ok " + std::to_string(order));
    }
    // Goes to a case and opens its invoice editor, with an empty line inserted on top for a
    // new line.
    // Another workstation started, waiting, and told `command`, which it answers "ok".
    static void startOther(std::unique_ptr<Station>& other, const std::string& command) {
        other = std::make_unique<Station>();
        ASSERT_EQ(other->read(), "ready");
        ASSERT_EQ(other->ask(command), "ok");
    }
    static void openInvoice(xbp::ScriptedUser& s, int order) {
        s.key(xbp::altKey('S')).type(std::to_string(order)).key(13);
        s.key(xbp::altKey('X'));
        s.check([order] { EXPECT_NE(topTitle().find("Rechnung zu Auftrag   " + std::to_string(order)), std::string::npos); });
        s.key(xbp::xbeK_CTRL_INS);
    }
    // The same on the first workstation.
    void firstOpensInvoice(int order) {
        firstGoesTo(order);
        expectFirst(keys({xbp::altKey('X')}));
        EXPECT_EQ(firstTop().rfind("ok Rechnung zu Auftrag   " + std::to_string(order), 0), 0u) << firstTop();
        expectFirst(keys({xbp::xbeK_CTRL_INS}));
    }
    // The second goes to a case whose invoice the first is editing and tries to open it:
    // it is told the invoice is being edited, again when it tries once more, and gives up.
    static void secondIsToldTheInvoiceIsEdited(xbp::ScriptedUser& s, int order) {
        s.key(xbp::altKey('S')).type(std::to_string(order)).key(13);
        s.key(xbp::altKey('X'));
        s.check([] { EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText(); });
        s.key(13);  // again: the copy is still held
        s.check([] { EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText(); });
        s.key(27);
    }
    // A field of line n of a work copy, the grid's record kept.
    // After a save of 1041 that was given up: OK on its message shows the invoice again with
    // the typed line (Erdbestattungssarg Eiche) kept; once the other workstation lets go
    // (`release`; it is started by the test meanwhile), F10 stores it and the program ends.
    // `row`: the row of the editor that shows the kept line; every row is labelled with its
    // own number.
    void typedLineStoredOnceFreed(xbp::ScriptedUser& s, std::unique_ptr<Station>& other, const std::string& release,
                                  uint32_t row = 1) {
        s.answer(xbp::XBPMB_RET_OK);
        s.check([&, row] {
            EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1041"), std::string::npos) << topTitle();
            EXPECT_EQ(trimmed(lineField(13, row, "BEZEICH")), "Erdbestattungssarg Eiche");
            for (uint32_t n = 1; n <= rdd::workspace().area(13).lastRec(); ++n)
                EXPECT_EQ(lineField(13, n, "ZEILE").str(), (n < 10 ? " " : "") + std::to_string(n)) << "row " << n;
            EXPECT_EQ(other->ask(release), "ok");
        });
        s.key(xbp::xbeK_F10);
        s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
        quit(s);
        EXPECT_EQ(runProgram(s), "quit");
    }
    static Value lineField(int area, uint32_t n, const char* f) {
        rdd::WorkArea& a = rdd::workspace().area(area);
        const uint32_t rec = a.recNo();
        a.goTo(n);
        Value v = a.fieldGet(a.fieldPos(f));
        a.goTo(rec);
        return v;
    }
    std::unique_ptr<Station> first_;
};

// The second program starts while the first shows a case (no question about a table in
// use); both edit the place of death of 1042: the first chose a code whose address list it
// has open, holding the case, so the second's write waits behind the lock notice and is
// stored once the first has taken its address; the later value stays.
TEST_F(TwoProgramsTest, TheSecondStartsWhileTheFirstShowsACaseAndBothEditOneField) {
    startFirst();
    if (HasFatalFailure()) return;
    xbp::ScriptedUser s;
    s.check([this] {
        ASSERT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        EXPECT_EQ(caseNumber(), 1042);
        expectFirst("click GESTIN");
        expectFirst(keys({xbp::xbeK_HOME, 25}));
        expectFirst("type KKHT");
        expectFirst(keys({9}));
        EXPECT_EQ(firstTop().rfind("ok Adressen suchen:|", 0), 0u) << firstTop();
    });
    s.click([] { return control("GESTIN"); });
    s.key(xbp::xbeK_HOME).key(25).type("Altenheim Tolde").key(9);
    s.check([this] {
        EXPECT_NE(topText().find("ist z.Zt. gesperrt!"), std::string::npos) << topText();
        expectFirst(keys({13}));  // the first takes the address and lets the case go
        EXPECT_EQ(firstTop().find("Adressen suchen:"), std::string::npos);
        EXPECT_EQ(first("field GESTIN"), "ok Kreiskrankenhaus Tolde");
    });
    s.key(13);  // the notice is dismissed; the next attempt gets the lock
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseText("GESTIN"), "Altenheim Tolde");
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "GESTIN")), "Altenheim Tolde");
}

// The new-number lock between two programs: the number the first has just created is found
// taken by the second, and each number exists once.
TEST_F(TwoProgramsTest, ANumberTheFirstCreatedIsTakenForTheSecond) {
    startFirst();
    if (HasFatalFailure()) return;
    xbp::ScriptedUser s;
    s.check([this] {
        expectFirst("press Neu / Kopie");
        expectFirst("type 4711");
        expectFirst(keys({13}));
        EXPECT_EQ(first("case"), "ok 4711");
    });
    press(s, "Neu / Kopie");
    s.type("4711").key(13);
    s.check([] { EXPECT_EQ(topTitle(), "Schon belegt! Neue Auftrag-Nr. :"); });
    s.type("4712").key(13);
    s.check([this] {
        EXPECT_EQ(caseNumber(), 4712);
        // and the first finds the second's number taken too
        expectFirst("press Neu / Kopie");
        expectFirst("type 4712");
        expectFirst(keys({13}));
        EXPECT_EQ(firstTop(), "ok Schon belegt! Neue Auftrag-Nr. :|");
        expectFirst(keys({27}));
        EXPECT_EQ(first("case"), "ok 4711");
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(countWhere("best", "AUFTRNR", 4711), 1);
    EXPECT_EQ(countWhere("best", "AUFTRNR", 4712), 1);
}

// The first has its settings screen open: the second starts beside it (reading the
// settings) and ends beside it, storing the case it showed last.
TEST_F(TwoProgramsTest, TheSettingsScreenOfTheFirstHoldsUpNeitherStartNorEndOfTheSecond) {
    startFirst();
    if (HasFatalFailure()) return;
    expectFirst("press Formularverwaltung");
    expectFirst("press Parameter");
    EXPECT_NE(firstTop().find("LOC_OR_NET"), std::string::npos) << firstTop();
    xbp::ScriptedUser s;
    s.check([] { ASSERT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    s.key(xbp::altKey('S')).type("1041").key(13);
    s.check([] { EXPECT_EQ(caseNumber(), 1041); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    first_.reset();
    withTable("mwstdat", [](rdd::WorkArea& a) {
        a.goTop();
        EXPECT_EQ(a.fieldGet(a.fieldPos("PUBAUF")).str(), "  1041");
    });
}

// The first opens the invoice of 1043, which has none yet, and is asked about a sample
// invoice: its work copy exists and is held from that moment, so the second, opening the same
// invoice, is told it is being edited, and trying again does not erase it from under the
// first. Once the first has left its invoice, the second opens it.
TEST_F(TwoProgramsTest, AnInvoiceWorkCopyIsHeldFromTheMomentItExists) {
    startFirst();
    if (HasFatalFailure()) return;
    xbp::ScriptedUser s;
    s.check([this] {
        firstGoesTo(1043);
        expectFirst(keys({xbp::altKey('X')}));
        EXPECT_EQ(firstTop().rfind("ok Noch keine Rechnung", 0), 0u) << firstTop();
    });
    secondIsToldTheInvoiceIsEdited(s, 1043);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle();
        expectFirst("answer 7");
        EXPECT_EQ(firstTop().rfind("ok Rechnung zu Auftrag   1043", 0), 0u) << firstTop();
        expectFirst(keys({xbp::xbeK_F10}));
        EXPECT_EQ(firstTop().find("Rechnung zu Auftrag"), std::string::npos) << firstTop();
    });
    s.key(xbp::altKey('X'));
    s.check([] { EXPECT_EQ(topTitle(), "Noch keine Rechnung"); });
    s.answer(7);
    s.check([] { EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1043"), std::string::npos) << topTitle(); });
    s.key(27).answer(7);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle();
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_FALSE(std::ifstream(dir() + "/r_1043.dbf").good());
}

// The first edits 1001's invoice: the second cannot open it ("Rechnung wird schon
// bearbeitet!") and its batch line for 1001 is not posted but reported and kept in the batch
// entry; the first saves a new line; posted again once the first is done, the batch line
// joins it.
TEST_F(TwoProgramsTest, AnInvoiceEditedByTheFirstIsKeptFromTheSecondAndNothingIsLost) {
    const size_t lines = orderLines(1001).size();
    startFirst();
    if (HasFatalFailure()) return;
    xbp::ScriptedUser s;
    s.check([this] {
        firstGoesTo(1001);
        expectFirst(keys({xbp::altKey('X')}));
        EXPECT_EQ(firstTop().rfind("ok Rechnung zu Auftrag   1001", 0), 0u) << firstTop();
    });
    secondIsToldTheInvoiceIsEdited(s, 1001);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()); });
    auto batchLine = [&s] {
        press(s, "Stapel-Eingabe");
        s.type("1001").key(9).key(9).type("Kranz").key(9).key(25).type("50").key(13);
        s.key(xbp::xbeK_F10);
        s.check([] { EXPECT_NE(topText().find("K E I N Benutzer darf jetzt"), std::string::npos) << topText(); });
        s.key(13);
    };
    batchLine();
    s.check([] { EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText(); });
    s.key(27);
    s.check([] { EXPECT_NE(topText().find("1001 Kranz 50.00 (Rechnung in Bearbeitung)"), std::string::npos) << topText(); });
    s.key(13);
    s.check([this] {
        EXPECT_EQ(topTitle(), "Stapel-Eingabe von Rechnungspositionen");  // the line kept
        // the first adds an article line behind the 17 lines of 1001 and saves
        for (int i = 0; i < 17; ++i) expectFirst(keys({xbp::xbeK_DOWN}));
        expectFirst("type 1010");
        expectFirst(keys({13, 27, xbp::xbeK_F10}));
        EXPECT_EQ(first("case"), "ok 1001");
        EXPECT_EQ(firstTop().find("Rechnung zu Auftrag"), std::string::npos) << firstTop();
    });
    s.key(xbp::xbeK_F10);  // the order is free now
    s.check([] { EXPECT_NE(topText().find("K E I N Benutzer darf jetzt"), std::string::npos) << topText(); });
    s.key(13);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::vector<std::string> after = orderLines(1001);
    ASSERT_EQ(after.size(), lines + 2);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& l) { return l.ends_with(":Erdbestattungssarg Kiefer natur:890.00"); }),
              1);
    EXPECT_TRUE(after.back().ends_with(":Kranz:50.00")) << after.back();
    EXPECT_NEAR(caseField(1001, "RECHBTR0EU").n(), mainInvoiceSum(1001), 0.005);
}


// Both clerks type a first name into 1042 and leave the field, each storing it; the first
// then moves on without typing: the move writes nothing, the second's later name stays. The
// stored name is read right after the move, through an opening of its own: the second's
// window, left later, must not be the one that puts its name back.
TEST_F(TwoProgramsTest, AFieldStoredEarlierIsNotWrittenAgainOverTheOthersLaterValue) {
    startFirst();
    if (HasFatalFailure()) return;
    auto storedName = [] {
        rdd::Workspace& ws = rdd::workspace();
        const int old = ws.currentArea();
        ws.select(30);
        std::string name = "<not found>";
        if (ws.use(false, "best", "stored", true)) {
            rdd::WorkArea& a = ws.current();
            for (a.goTop(); !a.eof(); a.skip(1))
                if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == 1042) name = trimmed(a.fieldGet(a.fieldPos("VORNAME")));
            a.close();
        }
        ws.select(old);
        return name;
    };
    xbp::ScriptedUser s;
    s.check([this] {
        ASSERT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        expectFirst("click VORNAME");
        expectFirst(keys({xbp::xbeK_HOME, 25}));
        expectFirst("type Elsa");
        expectFirst(keys({9}));
    });
    s.click([] { return control("VORNAME"); });
    s.key(xbp::xbeK_HOME).key(25).type("Elke").key(9);
    s.check([this, &storedName] {
        EXPECT_EQ(trimmed(cases().fieldGet(cases().fieldPos("VORNAME"))), "Elke");
        EXPECT_EQ(storedName(), "Elke");
        expectFirst("press vor >");
        EXPECT_NE(first("case"), "ok 1042");
        EXPECT_EQ(storedName(), "Elke");
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "VORNAME")), "Elke");
}

// The first sits on 1042 and does nothing; the second changes its first name and adds an
// invoice line to it: both are stored, without a lock notice. The tables the first has open
// hold nothing that covers the second's record and append locks (run on the network-share
// model too, where a whole-file lock of an open refused them for ever).
TEST_F(TwoProgramsTest, OneSitsOnACaseWhileTheOtherStoresAFieldAndAnInvoiceLineOfIt) {
    const std::vector<std::string> before = orderLines(1042);
    startFirst();
    if (HasFatalFailure()) return;
    xbp::ScriptedUser s;
    s.check([] {
        ASSERT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        EXPECT_EQ(caseNumber(), 1042);
    });
    s.click([] { return control("VORNAME"); });
    s.key(xbp::xbeK_HOME).key(25).type("Elke").key(9);
    s.check([] { ASSERT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    s.key(xbp::altKey('X'));
    s.check([] { ASSERT_NE(topTitle().find("Rechnung zu Auftrag   1042"), std::string::npos) << topTitle(); });
    s.key(xbp::xbeK_CTRL_INS);
    s.type("1210").key(13).key(27);
    s.key(xbp::xbeK_F10);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        EXPECT_EQ(first("case"), "ok 1042");
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(trimmed(caseField(1042, "VORNAME")), "Elke");
    auto pillows = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.ends_with(":Sargausstattung Decke und Kissen:145.00"); });
    };
    const std::vector<std::string> after = orderLines(1042);
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(pillows(after), pillows(before) + 1);
}

// The first edits 1042's invoice; the second posts a batch line for 1041 and one for 1042.
// The question about 1042 comes before anything is posted, so another workstation's append
// to auftr does not wait on it; the line of 1042 is not posted but stays in the batch entry,
// which opens again on it, and is posted once the first has left its invoice.
TEST_F(TwoProgramsTest, ABatchLineOfAnInvoiceBeingEditedStaysInTheBatchEntryUntilPosted) {
    const size_t lines1041 = orderLines(1041).size(), lines1042 = orderLines(1042).size();
    startFirst();
    if (HasFatalFailure()) return;
    Station station;
    ASSERT_EQ(station.read(), "ready");
    xbp::ScriptedUser s;
    s.check([this] {
        expectFirst(keys({xbp::altKey('X')}));
        EXPECT_EQ(firstTop().rfind("ok Rechnung zu Auftrag   1042", 0), 0u) << firstTop();
    });
    press(s, "Stapel-Eingabe");
    s.type("1041").key(9).type("1310").key(13);
    s.key(27).key(xbp::xbeK_HOME);
    s.type("1042").key(9).type("1210").key(13);
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_NE(topText().find("K E I N Benutzer darf jetzt"), std::string::npos) << topText(); });
    s.key(13);
    s.check([&station] {
        EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText();
        EXPECT_EQ(station.ask("appendlock auftr"), "ok") << "an append elsewhere waits on the question";
    });
    s.key(27);
    s.check([] {
        EXPECT_NE(topText().find("1042 Sargausstattung Decke und Kissen 145.00 (Rechnung in Bearbeitung)"),
                  std::string::npos)
            << topText();
    });
    s.key(13);
    s.check([this] {
        ASSERT_EQ(topTitle(), "Stapel-Eingabe von Rechnungspositionen");
        EXPECT_EQ(lineField(14, 1, "AUFTRNR").n(), 1042.0);
        EXPECT_EQ(trimmed(lineField(14, 1, "BEZEICH")), "Sargausstattung Decke und Kissen");
        EXPECT_EQ(lineField(14, 2, "AUFTRNR").n(), 0.0);
        expectFirst(keys({27}));
        expectFirst("answer 7");  // the first leaves its invoice without saving
        EXPECT_EQ(first("top").find("Rechnung zu Auftrag"), std::string::npos);
    });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_NE(topText().find("K E I N Benutzer darf jetzt"), std::string::npos) << topText(); });
    s.key(13);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::vector<std::string> after1041 = orderLines(1041), after1042 = orderLines(1042);
    ASSERT_EQ(after1041.size(), lines1041 + 1);
    EXPECT_TRUE(after1041.back().ends_with(":Hygienische Versorgung und Einkleidung:190.00")) << after1041.back();
    ASSERT_EQ(after1042.size(), lines1042 + 1);
    EXPECT_TRUE(after1042.back().ends_with(":Sargausstattung Decke und Kissen:145.00")) << after1042.back();
}

// While a save waits for a record another workstation holds, a notice says what it waits for
// and that the clerk may give it up; "Abbrechen" undoes the save (nothing of it stays), the
// editor keeps the typed line, and the next F10 stores it once.
TEST_F(TwoProgramsTest, ASaveThatWaitsSaysSoAndCanBeGivenUp) {
    const size_t lines = orderLines(1041).size();
    const double stock = artField("1020", "BESTAND");
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    openInvoice(s, 1041);
    s.type("1020").key(13).key(27);
    s.check([&] {
        startOther(other, "lockrec art 2");  // 1020, as a save elsewhere holds it
    });
    s.key(xbp::xbeK_F10);
    s.checkInPause([] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);
        EXPECT_NE(topText().find("Die Speicherung \"Rechnung zu Auftrag 1041\" wartet auf Satz 2 der Tabelle art"),
                  std::string::npos)
            << topText();
        EXPECT_NE(topText().find("Abbrechen"), std::string::npos) << topText();
    });
    s.pauseKey(27);
    s.check([&] {
        EXPECT_EQ(topTitle(), start::kSaveFailedTitle);
        EXPECT_NE(topText().find("wurde abgebrochen"), std::string::npos) << topText();
    });
    s.answer(xbp::XBPMB_RET_OK);
    s.check([&] {
        EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1041"), std::string::npos) << topTitle();
        EXPECT_EQ(other->ask("unlockrec"), "ok");
    });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    other.reset();
    EXPECT_EQ(orderLines(1041).size(), lines + 1);
    EXPECT_EQ(artField("1020", "BESTAND"), stock - 1);
}

// Keys typed before the notice came up are not the notice's: F10 and Esc typed at once, the
// save waits for a record held elsewhere and its notice comes up; given free, the save is
// stored, and the Esc reaches the case window after it (its question ends the program).
TEST_F(TwoProgramsTest, KeysTypedBeforeTheWaitNoticeCameUpAreForWhatComesAfterTheSave) {
    const size_t lines = orderLines(1041).size();
    const double stock = artField("1020", "BESTAND");
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    openInvoice(s, 1041);
    s.type("1020").key(13).key(27);
    s.check([&] {
        startOther(other, "lockrec art 2");
    });
    s.typeAhead({xbp::xbeK_F10, xbp::xbeK_ESC}, 0);
    s.checkInPause([&] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);
        EXPECT_EQ(other->ask("unlockrec"), "ok");
    });
    s.check([] { EXPECT_EQ(topTitle(), "Programm sofort beenden.") << topText(); });
    s.answer(6);
    EXPECT_EQ(runProgram(s), "quit");
    other.reset();
    EXPECT_EQ(orderLines(1041).size(), lines + 1);
    EXPECT_EQ(artField("1020", "BESTAND"), stock - 1);
}

// F10 and Esc typed at once, and the save fails (it waited for a record held elsewhere longer
// than its wait): the Esc was meant for after a save that did not happen, so the message that
// tells of the failure stays until the clerk answers it, and the editor keeps the typed line.
TEST_F(TwoProgramsTest, KeysTypedBeforeAFailedSavesMessageDoNotAnswerIt) {
    const size_t lines = orderLines(1041).size();
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    openInvoice(s, 1041);
    s.type("1020").key(13).key(27);
    s.check([&] {
        startOther(other, "lockrec art 2");
        start::setSaveLockWait(kShortSaveLockWait);
    });
    s.typeAhead({xbp::xbeK_F10, xbp::xbeK_ESC}, 0);
    s.check([&] {
        start::setSaveLockWait(kSaveLockWait);
        EXPECT_EQ(topTitle(), start::kSaveFailedTitle) << topText();
        EXPECT_EQ(other->ask("unlockrec"), "ok");
    });
    s.answer(xbp::XBPMB_RET_OK);
    s.check([] {
        EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1041"), std::string::npos) << topTitle();
        EXPECT_EQ(trimmed(lineField(13, 1, "BEZEICH")), "Erdbestattungssarg Eiche");
    });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    other.reset();
    EXPECT_EQ(orderLines(1041).size(), lines + 1);
}

// A save that meets a record another workstation holds waits for it: given free while it
// waits, the save goes on and is stored without a word; held longer than its wait, the save is
// undone and the clerk told what it waited for, the editor keeps the typed line, and the next
// F10 stores it once.
TEST_F(TwoProgramsTest, ASaveWaitsForALockHeldElsewhereAndGoesOnOrIsUndoneAfterItsWait) {
    const size_t lines = orderLines(1041).size();
    const double stock = artField("1020", "BESTAND");
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    openInvoice(s, 1041);
    s.type("1020").key(13).key(27);
    s.check([&] {
        startOther(other, "lockrec art 2");  // 1020, as a save elsewhere holds it
    });
    s.key(xbp::xbeK_F10);
    s.checkInPause([&] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);  // the save waits
        EXPECT_EQ(other->ask("unlockrec"), "ok");
    });
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        ASSERT_EQ(other->ask("lockrec art 2"), "ok");
        start::setSaveLockWait(kShortSaveLockWait);
    });
    s.key(xbp::altKey('X')).key(xbp::xbeK_CTRL_INS);
    s.type("1020").key(13).key(27);
    s.key(xbp::xbeK_F10);
    s.check([&] {
        start::setSaveLockWait(kSaveLockWait);
        EXPECT_EQ(topTitle(), start::kSaveFailedTitle);
        EXPECT_NE(topText().find("Die Speicherung \"Rechnung zu Auftrag 1041\" wartet auf Satz 2 der Tabelle art an "
                                 "einem anderen Platz."),
                  std::string::npos)
            << topText();
    });
    typedLineStoredOnceFreed(s, other, "unlockrec");
    other.reset();
    const std::vector<std::string> after = orderLines(1041);
    EXPECT_EQ(after.size(), lines + 2);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& l) { return l.ends_with(":Erdbestattungssarg Eiche:1650.00"); }),
              2);
    EXPECT_EQ(artField("1020", "BESTAND"), stock - 2);
}

// A save that waited for a record goes on once it has it, with what it locked and read before
// the wait: line 1 of 1041 (the pine coffin, 1030) becomes the oak coffin (1020), whose record
// another workstation holds; given free while the notice shows, the save is stored, the line
// replaced, and both articles are booked.
TEST_F(TwoProgramsTest, ASaveThatWaitedForARecordGoesOnOnceItHasIt) {
    const size_t lines = orderLines(1041).size();
    const double oak = artField("1020", "BESTAND"), pine = artField("1030", "BESTAND");
    std::unique_ptr<Station> other;
    xbp::ScriptedUser s;
    s.key(xbp::altKey('S')).type("1041").key(13);
    s.key(xbp::altKey('X'));
    s.check([] {
        ASSERT_NE(topTitle().find("Rechnung zu Auftrag   1041"), std::string::npos) << topTitle();
        EXPECT_EQ(trimmed(lineField(13, 1, "ZUGR_Z_ST")), "1030");
    });
    s.type("1020").key(13).key(27);
    s.check([&] {
        startOther(other, "lockrec art 2");
    });
    s.key(xbp::xbeK_F10);
    s.checkInPause([&] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);
        EXPECT_EQ(other->ask("unlockrec"), "ok");
    });
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    other.reset();
    const std::vector<std::string> after = orderLines(1041);
    EXPECT_EQ(after.size(), lines);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& l) { return l.ends_with(":Erdbestattungssarg Eiche:1650.00"); }),
              1);
    EXPECT_EQ(artField("1020", "BESTAND"), oak - 1);
    EXPECT_EQ(artField("1030", "BESTAND"), pine + 1);
}

// Another workstation, stopped inside its save, holds the index of the invoice lines, and so
// the table's append lock, taken ahead of it. A save of 1041 waits for them; the question after
// the wait's bound names that workstation, and "Abbrechen" leaves the clerk in the editor with
// the typed line, nothing stored. Once the other lets go, F10 stores the line once.
TEST_F(TwoProgramsTest, AGivenUpWaitForTheInvoiceLinesNamesTheHolderAndLeavesTheClerkInTheEditorWithTheTypedLine) {
    const size_t lines = orderLines(1041).size();
    const double stock = artField("1020", "BESTAND");
    std::unique_ptr<Station> other;
    rdd::setStationWaitBound(std::chrono::milliseconds(1500));
    xbp::ScriptedUser s;
    // The line is typed into the last row of the editor (row 50); the save takes out the empty
    // rows above it, and the kept line comes back right under the case's lines.
    s.key(xbp::altKey('S')).type("1041").key(13);
    s.key(xbp::altKey('X'));
    s.check([] { EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1041"), std::string::npos) << topTitle(); });
    s.key(xbp::xbeK_CTRL_END);
    s.type("1020").key(13).key(27);
    s.check([&] {
        EXPECT_EQ(trimmed(lineField(13, 50, "BEZEICH")), "Erdbestattungssarg Eiche");
        startOther(other, "holdinsave auftr xaufauf 1 ZEILE 99");
    });
    s.key(xbp::xbeK_F10);
    s.check([&] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);
        EXPECT_NE(topText().find("Tabelle auftr.dbf"), std::string::npos) << topText();
        EXPECT_NE(topText().find("Warte auf " + workstationText(other->pid())), std::string::npos) << topText();
    });
    s.answer(xbp::XBPMB_RET_CANCEL);
    s.check([] {
        EXPECT_EQ(topTitle(), start::kSaveFailedTitle);
        EXPECT_NE(topText().find("wurde abgebrochen"), std::string::npos) << topText();
    });
    typedLineStoredOnceFreed(s, other, "letgo", static_cast<uint32_t>(lines + 1));
    rdd::setStationWaitBound(std::chrono::seconds(5));
    other.reset();
    EXPECT_EQ(orderLines(1041).size(), lines + 1);
    EXPECT_EQ(artField("1020", "BESTAND"), stock - 1);
}

// A workstation dies in a save of case 1042 and another one, rolling that save back, stalls
// (a laptop put to sleep). This one meets the journal at Alt+X: the notice and the question
// after the wait's bound name the stalled workstation, never the dead one. Giving the wait
// up, by Esc at the notice and by "Abbrechen" at the question, leaves the clerk in the case
// window on 1042, the invoice not opened (its work copy given back), the program running.
// Once the stalled workstation is switched off, Alt+X undoes the dead save here and opens the
// invoice as it was before that save.
TEST_F(TwoProgramsTest, AWaitForAStalledRollbackNamesItAndGivingItUpLeavesTheClerkWhereTheyWere) {
    const std::string firstName = trimmed(caseField(1042, "VORNAME"));
    const size_t lines = orderLines(1042).size();
    std::unique_ptr<Station> dead, stalled;
    std::string waitedFor;  // "Arbeitsplatz <host> (Prozess <pid>)" of the stalled workstation
    rdd::setStationWaitBound(std::chrono::milliseconds(1500));
    xbp::ScriptedUser s;
    s.check([&] {
        dead = std::make_unique<Station>();
        stalled = std::make_unique<Station>();
        ASSERT_EQ(dead->read(), "ready");
        ASSERT_EQ(stalled->read(), "ready");
        dead->send("dieinsave 1042 VORNAME Tot");
        EXPECT_TRUE(dead->awaitEnd()) << dead->note();
        EXPECT_EQ(stalled->ask("rollbackstalls"), "stalled");
        waitedFor = workstationText(stalled->pid());
    });
    auto whereTheyWere = [&] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        EXPECT_EQ(caseNumber(), 1042);
        EXPECT_FALSE(rdd::workspace().area(13).used()) << "the invoice's work copy is given back";
        EXPECT_FALSE(std::filesystem::exists("r_1042.dbf"));
    };
    s.key(xbp::altKey('X'));
    s.checkInPause([&] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);
        EXPECT_NE(topText().find("Warte auf " + waitedFor), std::string::npos) << topText() << " / " << waitedFor;
    });
    s.pauseKey(27);
    s.check(whereTheyWere);
    s.key(xbp::altKey('X'));
    s.check([&] {
        EXPECT_NE(topText().find("Warte auf " + waitedFor), std::string::npos) << topText() << " / " << waitedFor;
        EXPECT_NE(topText().find("nicht mehr warten; es wird nichts geändert"_cp), std::string::npos) << topText();
    });
    s.answer(xbp::XBPMB_RET_CANCEL);
    s.check(whereTheyWere);
    s.check([&] { stalled->killNow(); });
    s.key(xbp::altKey('X'));
    s.check([&] {
        EXPECT_NE(topTitle().find("Rechnung zu Auftrag   1042"), std::string::npos) << topTitle();
        EXPECT_EQ(caseText("VORNAME"), firstName) << "the dead workstation's save is undone";
    });
    s.key(xbp::xbeK_F10);
    s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    rdd::setStationWaitBound(std::chrono::seconds(5));
    if (stalled) stalled->killNow();  // a stopped workstation ends with no input
    EXPECT_EQ(trimmed(caseField(1042, "VORNAME")), firstName);
    EXPECT_EQ(orderLines(1042).size(), lines);
}

// Two invoices saved at once that book the same two articles, the coffin and the urn, in
// opposite order: neither waits for the other for ever; both saves end within the wait and
// both are stored, each article booked twice.
TEST_F(TwoProgramsTest, TwoSavesBookingTwoArticlesInOppositeOrderBothEnd) {
    const size_t lines1041 = orderLines(1041).size(), lines1042 = orderLines(1042).size();
    const double coffins = artField("1040", "BESTAND"), urns = artField("1110", "BESTAND");
    startFirst();
    if (HasFatalFailure()) return;
    xbp::ScriptedUser s;
    s.check([&] {
        firstOpensInvoice(1042);
        expectFirst("type 1040");
        expectFirst(keys({13, 27, xbp::xbeK_CTRL_INS}));
        expectFirst("type 1110");
        expectFirst(keys({13, 27}));
    });
    openInvoice(s, 1041);
    s.type("1110").key(13).key(27).key(xbp::xbeK_CTRL_INS).type("1040").key(13).key(27);
    s.check([this] { first_->send(keys({xbp::xbeK_F10})); });
    s.key(xbp::xbeK_F10);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        EXPECT_EQ(first_->read(), "ok");
        EXPECT_EQ(firstTop().find("Rechnung zu Auftrag"), std::string::npos) << firstTop();
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    EXPECT_EQ(orderLines(1041).size(), lines1041 + 2);
    EXPECT_EQ(orderLines(1042).size(), lines1042 + 2);
    EXPECT_EQ(artField("1040", "BESTAND"), coffins - 2);
    EXPECT_EQ(artField("1110", "BESTAND"), urns - 2);
}

// The line numbers of an order's lines (orderLines: "recno:<rn><kennz><zeile>:..."), each
// with how often it occurs.
std::map<std::string, int> lineNumbers(const std::vector<std::string>& lines) {
    std::map<std::string, int> n;
    for (const std::string& l : lines) {
        const size_t a = l.find(':');
        ++n[l.substr(a + 3, 2)];
    }
    return n;
}
std::vector<std::string> numbersTwice(const std::vector<std::string>& lines) {
    std::vector<std::string> twice;
    for (const auto& [number, count] : lineNumbers(lines))
        if (count > 1) twice.push_back(number);
    return twice;
}
size_t linesEndingWith(const std::vector<std::string>& lines, const std::string& end) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(end); }));
}

// The first adds an article as line 17 of 1042's invoice and saves; then the second, whose
// view of auftr dates from its start (on a network share a client may keep a file's size for
// a while), replaces line 17 of the same invoice: it sees the first's line, so the invoice
// ends with 17 lines, each number once, the last old line replaced, and the case total that
// of the stored lines.
TEST_F(TwoProgramsTest, TwoClerksOneAfterTheOtherOnLine17OfAnInvoiceSeeEachOthersLines) {
    const std::vector<std::string> before = orderLines(1042);
    ASSERT_EQ(before.size(), 16u);
    ASSERT_EQ(linesEndingWith(before, ":Freier Trauerredner:350.00"), 1u);
    startFirst();
    if (HasFatalFailure()) return;
    xbp::ScriptedUser s;
    s.check([this] {
        ASSERT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        expectFirst(keys({xbp::altKey('X')}));
        EXPECT_EQ(firstTop().rfind("ok Rechnung zu Auftrag   1042", 0), 0u) << firstTop();
        for (int i = 0; i < 16; ++i) expectFirst(keys({xbp::xbeK_DOWN}));
        expectFirst("type 1210");
        expectFirst(keys({13, 27, xbp::xbeK_F10}));
        EXPECT_EQ(firstTop().find("Rechnung zu Auftrag"), std::string::npos) << firstTop();
    });
    s.key(xbp::altKey('X'));
    s.check([] {
        ASSERT_NE(topTitle().find("Rechnung zu Auftrag   1042"), std::string::npos) << topTitle();
        EXPECT_EQ(trimmed(lineField(13, 17, "BEZEICH")), "Freier Trauerredner");
    });
    for (int i = 0; i < 16; ++i) s.key(xbp::xbeK_DOWN);
    s.type("1310").key(13).key(27).key(xbp::xbeK_F10);
    s.check([this] {
        EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText();
        endFirst();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::vector<std::string> after = orderLines(1042);
    EXPECT_EQ(after.size(), 17u);
    EXPECT_EQ(numbersTwice(after), std::vector<std::string>{});
    EXPECT_EQ(linesEndingWith(after, ":Freier Trauerredner:350.00"), 0u);
    EXPECT_EQ(linesEndingWith(after, ":Sargausstattung Decke und Kissen:145.00"), 2u);
    EXPECT_EQ(linesEndingWith(after, ":Hygienische Versorgung und Einkleidung:190.00"), 2u);
    EXPECT_NEAR(caseField(1042, "RECHBTR0EU").n(), mainInvoiceSum(1042), 0.005);
}

// Three clerks post batch lines into one order in turn, each on its own view of auftr from
// its start: every posting numbers its line behind all the lines stored before it, so no
// number is given twice.
TEST_F(TwoProgramsTest, ThreeClerksPostingIntoOneOrderInTurnGiveNoLineNumberTwice) {
    const std::vector<std::string> before = orderLines(1041);
    startFirst();
    if (HasFatalFailure()) return;
    auto third = std::make_unique<Station>(ZEV_E2E_PROGRAM);
    ASSERT_EQ(third->read(), "ready");
    auto postAt = [](Station& desk) {
        EXPECT_EQ(desk.ask("press Stapel-Eingabe"), "ok");
        EXPECT_EQ(desk.ask("type 1041"), "ok");
        EXPECT_EQ(desk.ask(keys({9})), "ok");
        EXPECT_EQ(desk.ask("type 1310"), "ok");
        EXPECT_EQ(desk.ask(keys({13, 27, xbp::xbeK_F10})), "ok");
        EXPECT_NE(desk.ask("top").find("K E I N Benutzer darf jetzt"), std::string::npos);
        EXPECT_EQ(desk.ask(keys({13})), "ok");
        EXPECT_EQ(desk.ask("top").find("Stapel-Eingabe"), std::string::npos) << "posted";
    };
    constexpr int kRounds = 2;
    xbp::ScriptedUser s;
    for (int round = 0; round < kRounds; ++round) {
        s.check([&] {
            postAt(*first_);
            postAt(*third);
        });
        press(s, "Stapel-Eingabe");
        s.type("1041").key(9).type("1310").key(13).key(27).key(xbp::xbeK_F10);
        s.check([] { EXPECT_NE(topText().find("K E I N Benutzer darf jetzt"), std::string::npos) << topText(); });
        s.key(13);
        s.check([] { EXPECT_EQ(xbp::modalTop(), caseWindow()) << topTitle() << " " << topText(); });
    }
    s.check([&] {
        endFirst();
        third->send(keys({27}));
        EXPECT_EQ(third->read(), "ok");
        third->send("answer 6");
        EXPECT_EQ(third->read(), "end quit");
        third.reset();
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    const std::vector<std::string> after = orderLines(1041);
    EXPECT_EQ(after.size(), before.size() + 3 * kRounds);
    EXPECT_EQ(linesEndingWith(after, ":Hygienische Versorgung und Einkleidung:190.00"),
              linesEndingWith(before, ":Hygienische Versorgung und Einkleidung:190.00") + 3 * kRounds);
    EXPECT_EQ(numbersTwice(after), std::vector<std::string>{});
}

}  // namespace
}  // namespace zev::e2e


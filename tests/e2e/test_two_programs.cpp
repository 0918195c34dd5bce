// Two whole programs on one working directory in network mode: the first runs in a process
// of its own (e2e_program), the second here under the scripted user. The second starts while
// the first shows a case; then they meet at a case field, at an order's invoice, at the batch
// posting and at a new order number, and nothing either of them stored is lost.
#include <algorithm>
#include <memory>
#include <string>

#include "e2e_fixture.h"
#include "station.h"

namespace zev::e2e {
namespace {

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
    }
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

// The first edits 1001's invoice: the second cannot open it ("Rechnung wird schon
// bearbeitet!") and its batch line for 1001 is not posted but reported; the first saves a
// new line; posted again once the first is done, the batch line joins it.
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
    s.key(xbp::altKey('S')).type("1001").key(13);
    s.key(xbp::altKey('X'));
    s.check([] { EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText(); });
    s.key(13);  // again: the copy is still held
    s.check([] { EXPECT_NE(topText().find("Rechnung wird schon bearbeitet!"), std::string::npos) << topText(); });
    s.key(27);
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
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        // the first adds an article line behind the 17 lines of 1001 and saves
        for (int i = 0; i < 17; ++i) expectFirst(keys({xbp::xbeK_DOWN}));
        expectFirst("type 1010");
        expectFirst(keys({13, 27, xbp::xbeK_F10}));
        EXPECT_EQ(first("case"), "ok 1001");
        EXPECT_EQ(firstTop().find("Rechnung zu Auftrag"), std::string::npos) << firstTop();
    });
    batchLine();  // the order is free now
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
    double sum = 0;  // the lines of the main invoice (number blank or 0)
    withTable("auftr", [&](rdd::WorkArea& a) {
        for (a.goTop(); !a.eof(); a.skip(1))
            if (a.fieldGet(a.fieldPos("AUFTRNR")).n() == 1001 && val(a.fieldGet(a.fieldPos("RN")).str()) == 0)
                sum += a.fieldGet(a.fieldPos("BETRAGEU")).n();
    });
    EXPECT_NEAR(caseField(1001, "RECHBTR0EU").n(), sum, 0.005);
}

}  // namespace
}  // namespace zev::e2e


// Two workstations on one working directory (network installation): a case edited at the
// other workstation, and two workstations creating the same new order number.
#include <memory>

#include "e2e_fixture.h"
#include "station.h"

namespace zev::e2e {
namespace {

class WorkstationTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        setSetting("LOC_OR_NET", Value("N"));
    }
    // The other workstation starts once this one has its tables open.
    void startStation(xbp::ScriptedUser& s) {
        s.check([this] {
            station_ = std::make_unique<Station>();
            ASSERT_EQ(station_->read(), "ready");
        });
    }
    std::unique_ptr<Station> station_;
};

TEST_F(WorkstationTest, ACaseLockedElsewhereShowsTheNoticeAndLosesNoChange) {
    xbp::ScriptedUser s;
    startStation(s);
    s.check([this] { ASSERT_EQ(station_->ask("put 1042 ANSP_TELP 0421-555"), "ok"); });  // and keeps the lock
    s.key(25).type("Hinrichsen").key(9);  // the field's write waits behind the lock notice
    s.check([this] {
        EXPECT_NE(topText().find("ist z.Zt. gesperrt!"), std::string::npos) << topText();
        EXPECT_EQ(station_->ask("unlock"), "ok");
    });
    s.key(13);  // the notice is dismissed, the next attempt gets the lock
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseText("NAME"), "Hinrichsen");
        EXPECT_EQ(caseText("ANSP_TELP"), "0421-555");
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
    EXPECT_EQ(trimmed(caseField(1042, "NAME")), "Hinrichsen");
    EXPECT_EQ(trimmed(caseField(1042, "ANSP_TELP")), "0421-555");
}

// PgDn with an edited field whose record another workstation locks: the window waits in the
// lock notice, on the same case, and nothing beneath the notice runs meanwhile; once the
// lock is granted the edit is stored on that case, and only then the window moves on.
TEST_F(WorkstationTest, ARecordMoveWaitsBehindTheLockNotice) {
    xbp::ScriptedUser s;
    startStation(s);
    s.check([this] { ASSERT_EQ(station_->ask("put 1042 ANSP_TELP 0421-555"), "ok"); });
    s.key(25).type("Hinrichsen").key(xbp::xbeK_PGDN);
    s.check([this] {
        EXPECT_NE(topText().find("ist z.Zt. gesperrt!"), std::string::npos) << topText();
        EXPECT_EQ(caseNumber(), 1042) << "the move waits for the notice";
        EXPECT_EQ(station_->ask("unlock"), "ok");
    });
    s.key(13);
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_NE(caseNumber(), 1042);
        EXPECT_TRUE(cases().lockList().empty()) << "no lock is left on the new case";
    });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
    EXPECT_EQ(trimmed(caseField(1042, "NAME")), "Hinrichsen");
    EXPECT_EQ(trimmed(caseField(1042, "ANSP_TELP")), "0421-555");
}

// The other workstation holds the new-number lock (it has just created 4711): the asking
// waits behind the lock notice; Esc there creates nothing, OK after the release tries again
// and then finds 4711 taken.
TEST_F(WorkstationTest, TwoWorkstationsCannotCreateTheSameNewNumber) {
    xbp::ScriptedUser s;
    startStation(s);
    s.check([this] { ASSERT_EQ(station_->ask("create 4711"), "ok"); });
    press(s, "Neu / Kopie");
    s.type("4712").key(13);
    s.check([] {
        EXPECT_EQ(topTitle(), "A C H T U N G !");
        EXPECT_NE(topText().find("ist z.Zt. gesperrt!"), std::string::npos) << topText();
    });
    s.key(27);  // gives up
    s.check([] {
        EXPECT_EQ(xbp::modalTop(), caseWindow());
        EXPECT_EQ(caseNumber(), 1042);
    });
    press(s, "Neu / Kopie");
    s.type("4711").key(13);
    s.check([this] {
        EXPECT_NE(topText().find("ist z.Zt. gesperrt!"), std::string::npos) << topText();
        EXPECT_EQ(station_->ask("endcreate"), "ok");
    });
    s.key(13);  // OK: the lock is granted now, and 4711 is found taken
    s.check([] { EXPECT_EQ(topTitle(), "Schon belegt! Neue Auftrag-Nr. :"); });
    s.type("4713").key(13);
    s.check([] { EXPECT_EQ(caseNumber(), 4713); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
    EXPECT_EQ(countWhere("best", "AUFTRNR", 4711), 1);
    EXPECT_EQ(countWhere("best", "AUFTRNR", 4712), 0);
    EXPECT_EQ(countWhere("best", "AUFTRNR", 4713), 1);
}

TEST_F(WorkstationTest, ACopyWorksOnSharedTables) {
    const int lines = countWhere("auftr", "AUFTRNR", 1042);
    xbp::ScriptedUser s;
    startStation(s);
    press(s, "Neu / Kopie");
    s.type("B 4713").key(13);
    s.check([] { EXPECT_EQ(caseNumber(), 4713); });
    quit(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
    EXPECT_EQ(countWhere("auftr", "AUFTRNR", 4713), lines);
    EXPECT_EQ(trimmed(caseField(4713, "NAME")), "Hinrichs");
}

}  // namespace
}  // namespace zev::e2e

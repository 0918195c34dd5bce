// The article register with a second workstation on the same directory: Delete waits behind
// the lock notice until the other workstation lets the record go; the window's write-back
// gives up on a record the other workstation holds; a refused append is reported.
#include <memory>

#include "register_family.h"
#include "station.h"

namespace zev::e2e {

FamilyMember articleMember();

namespace {

class RegisterNetworkTest : public RegisterFamilyTest {
protected:
    void SetUp() override {
        RegisterFamilyTest::SetUp();
        setSetting("LOC_OR_NET", Value("N"));
    }
    // Opens the register, notes the record it shows in `rec` and starts the other workstation.
    void openBesideAStation(xbp::ScriptedUser& s, uint32_t& rec) {
        open(s);
        s.check([&] {
            rec = area().recNo();
            station_ = std::make_unique<Station>();
            ASSERT_EQ(station_->read(), "ready");
        });
    }
    std::unique_ptr<Station> station_;
};

TEST_P(RegisterNetworkTest, DeleteWaitsBehindTheLockNoticeUntilTheRecordIsFree) {
    xbp::ScriptedUser s;
    uint32_t rec = 0;
    openBesideAStation(s, rec);
    pressInRegister(s, m().deleteButton);
    s.check([&] {  // while the question is open, the other workstation takes the record
        EXPECT_EQ(topTitle(), "Datensatz löschen"_cp);
        ASSERT_EQ(station_->ask("lockrec art " + std::to_string(rec)), "ok");
    });
    s.answer(xbp::XBPMB_RET_YES);
    s.check([&] {
        EXPECT_NE(topText().find("ist z.Zt. gesperrt!"), std::string::npos) << topText();
        EXPECT_EQ(area().recNo(), rec);
        EXPECT_EQ(station_->ask("unlockrec"), "ok");
    });
    s.key(13);  // OK: the next attempt gets the lock
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow());
        EXPECT_NE(area().recNo(), rec);
        EXPECT_EQ(fieldShown(m().keyField), current(m().keyField));
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
}

// The field stored its value while the record was free; then the other workstation changed
// the record and keeps it locked. The write-back before the move has nothing left to write:
// it neither overwrites that nor waits for the lock, and the move goes on.
TEST_P(RegisterNetworkTest, AWriteBackAfterTheFieldStoredItsValueWritesNothingOverTheOthersChange) {
    xbp::ScriptedUser s;
    uint32_t rec = 0;
    openBesideAStation(s, rec);
    s.click([this] { return field(m().textField); });
    s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type("Unsere Fassung");
    s.key(9);
    s.check([&] {
        EXPECT_EQ(current(m().textField), "Unsere Fassung");
        ASSERT_EQ(station_->ask("putrec " + m().table + " " + std::to_string(rec) + " " + m().textField + " Andere Fassung"), "ok");
    });
    pressInRegister(s, m().nextButton);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow()) << topText();
        EXPECT_NE(area().recNo(), rec);
        EXPECT_EQ(fieldShown(m().textField), current(m().textField));
        EXPECT_EQ(station_->ask("unlockrec"), "ok");
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
    withTable(m().table, [&](rdd::WorkArea& a) {
        a.goTo(rec);
        EXPECT_EQ(trimmed(a.fieldGet(a.fieldPos(m().textField))), "Andere Fassung");
    });
}

TEST_P(RegisterNetworkTest, ARefusedAppendIsReportedAndNothingMoves) {
    xbp::ScriptedUser s;
    uint32_t rec = 0, records = 0;
    openBesideAStation(s, rec);
    s.check([&] {
        records = area().lastRec();
        ASSERT_EQ(station_->ask("lockfile " + m().table), "ok");
    });
    pressInRegister(s, m().newButton);
    s.check([] { EXPECT_NE(topText().find("Neuer Datensatz konnte nicht angelegt werden."), std::string::npos) << topText(); });
    s.key(13);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow());
        EXPECT_EQ(area().recNo(), rec);
        EXPECT_EQ(fieldShown(m().keyField), current(m().keyField));
        EXPECT_EQ(station_->ask("unlockrec"), "ok");
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    station_.reset();
    withTable(m().table, [&](rdd::WorkArea& a) { EXPECT_EQ(a.lastRec(), records); });
}

INSTANTIATE_TEST_SUITE_P(Articles, RegisterNetworkTest, ::testing::Values(articleMember()),
                         [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace zev::e2e

// The article register with a second workstation on the same directory: Delete waits behind
// the lock notice until the other workstation lets the record go; the window's write-back
// gives up on a record the other workstation holds; a refused append is reported.
#include <memory>

#include "register_family.h"
#include "station.h"
#include "platform/rdd/station_waits.h"
#include "start/wait_notice.h"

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

// Another workstation stopped in the middle of a change of the table's index keeps the
// index's lock: New waits for it behind the notice. Giving the wait up, by Esc at the notice
// and by "Abbrechen" at the question after the wait's bound, leaves the clerk in the register
// on the record shown, nothing appended, the program running; once the other workstation lets
// go, New appends.
TEST_P(RegisterNetworkTest, AGivenUpWaitForAnIndexLeavesTheClerkInTheRegister) {
    rdd::setStationWaitBound(std::chrono::milliseconds(1500));
    xbp::ScriptedUser s;
    uint32_t rec = 0, records = 0;
    openBesideAStation(s, rec);
    s.check([&] {
        records = area().lastRec();
        ASSERT_EQ(station_->ask("holdlock " + area().orderFile(1)), "ok");
    });
    auto whereTheyWere = [&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow()) << topTitle() << " " << topText();
        EXPECT_EQ(area().recNo(), rec);
        EXPECT_EQ(area().lastRec(), records);
        EXPECT_EQ(fieldShown(m().keyField), current(m().keyField));
    };
    pressInRegister(s, m().newButton);
    s.checkInPause([&] {
        EXPECT_EQ(topTitle(), start::kWaitTitle);
        EXPECT_NE(topText().find("Indexdatei"), std::string::npos) << topText();
    });
    s.pauseKey(27);
    s.check(whereTheyWere);
    pressInRegister(s, m().newButton);
    s.check([&] { EXPECT_NE(topText().find("nicht mehr warten; es wird nichts geändert"_cp), std::string::npos) << topText(); });
    s.answer(xbp::XBPMB_RET_CANCEL);
    s.check(whereTheyWere);
    s.check([&] { EXPECT_EQ(station_->ask("letgo"), "ok"); });
    pressInRegister(s, m().newButton);
    s.check([&] {
        EXPECT_EQ(xbp::modalTop(), registerWindow()) << topTitle() << " " << topText();
        EXPECT_EQ(area().lastRec(), records + 1);
    });
    leave(s);
    EXPECT_EQ(runProgram(s), "quit");
    rdd::setStationWaitBound(std::chrono::seconds(5));
    station_.reset();
    withTable(m().table, [&](rdd::WorkArea& a) { EXPECT_EQ(a.lastRec(), records + 1); });
}

INSTANTIATE_TEST_SUITE_P(Articles, RegisterNetworkTest, ::testing::Values(articleMember()),
                         [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace zev::e2e

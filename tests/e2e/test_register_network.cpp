// The article register with a second workstation on the same directory: Delete waits behind
// the lock notice until the other workstation lets the record go.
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
        withTable("mwstdat", [](rdd::WorkArea& a) {
            a.goTop();
            a.fieldPut(a.fieldPos("LOC_OR_NET"), Value("N"));
            a.commit();
        });
    }
    std::unique_ptr<Station> station_;
};

TEST_P(RegisterNetworkTest, DeleteWaitsBehindTheLockNoticeUntilTheRecordIsFree) {
    xbp::ScriptedUser s;
    open(s);
    uint32_t rec = 0;
    s.check([&] {
        rec = area().recNo();
        station_ = std::make_unique<Station>();
        ASSERT_EQ(station_->read(), "ready");
    });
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

INSTANTIATE_TEST_SUITE_P(Articles, RegisterNetworkTest, ::testing::Values(articleMember()),
                         [](const auto& i) { return i.param.name; });

}  // namespace
}  // namespace zev::e2e

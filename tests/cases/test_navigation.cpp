// Navigation of the case table without a window: staying on the first and last case,
// removing a case without order number, and releasing the lock of the case left.
#include "cases/navigation.h"

#include "cases_fixture.h"
#include "platform/base/cp850.h"

namespace zev::cases::test {
namespace {

using namespace zev::literals;

class NavigationTest : public CasesTest {
protected:
    void SetUp() override {
        CasesTest::SetUp();
        makeTable("best", {{"AUFTRNR", 'N', 6}, {"NAME", 'C', 20}},
                  {{num(0), Value("Ohne")}, {num(5), Value("Fuenf")}, {num(6), Value("Sechs")},
                   {num(7), Value("Sieben")}},
                  {{"xauftrnr", "str(auftrnr,6,0)"}});
        settings().exclusive = false;  // shared, as in a network installation
        best_ = &open(1, "best", {"xauftrnr"});
        best_->goTop();
    }
    double nr() { return best_->fieldGet(1).n(); }
    rdd::WorkArea* best_ = nullptr;
};

TEST_F(NavigationTest, TheCaseWithoutNumberIsRemovedOnTheFirstMove) {
    ASSERT_EQ(nr(), 0);
    Vorwaerts(1);
    EXPECT_EQ(nr(), 5);
    ZumAnfang(1);
    EXPECT_EQ(nr(), 5);  // the number-0 case is gone
}

TEST_F(NavigationTest, PreviousOnTheFirstAndNextOnTheLastStayThere) {
    ZumAnfang(1);
    ZumAnfang(1);
    Zurueck(1);
    EXPECT_EQ(nr(), 5);
    EXPECT_FALSE(best_->bof());
    ZumEnde(1);
    EXPECT_EQ(nr(), 7);
    Vorwaerts(1);
    EXPECT_EQ(nr(), 7);
    EXPECT_FALSE(best_->eof());
    Zurueck(1);
    EXPECT_EQ(nr(), 6);
    VorSkip(1);
    VorSkip(1);
    EXPECT_EQ(nr(), 7);
}

TEST_F(NavigationTest, EveryMoveReleasesTheLockOfTheCaseLeft) {
    Vorwaerts(1);
    for (bool (*move)(int) : {&Vorwaerts, &Zurueck, &ZumEnde, &ZumAnfang}) {
        ASSERT_TRUE(best_->lockRecord(best_->recNo()));
        move(1);
        EXPECT_TRUE(best_->lockList().empty());
    }
}

TEST_F(NavigationTest, OtherWorkAreasMoveWithoutCleanUp) {
    ws().select(2);
    ws().use(false, "best", "best2", std::nullopt);
    rdd::WorkArea& other = ws().current();
    other.orderListAdd("xauftrnr");
    ZumAnfang(2);
    EXPECT_EQ(other.fieldGet(1).n(), 0);
    Vorwaerts(2);
    EXPECT_EQ(other.fieldGet(1).n(), 5);
    Zurueck(2);
    Zurueck(2);
    EXPECT_TRUE(other.bof());
    ZumEnde(2);
    Vorwaerts(2);
    EXPECT_TRUE(other.eof());
}

TEST(RecordBuffers, AnswersOfTheBufferRoutines) {
    EXPECT_EQ(deleteTitle(123), "Gesamt-Auftrag Nr.    123 löschen?"_cp);
    EXPECT_TRUE(BestGeaendert());
    Value a = Value::array({Value(1)});
    EXPECT_EQ(SatzPutBest(a).arr(), a.arr());
}

}  // namespace
}  // namespace zev::cases::test

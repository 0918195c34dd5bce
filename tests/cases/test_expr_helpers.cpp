#include "cases/expr_helpers.h"

#include "cases_fixture.h"
#include "platform/base/cp850.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"

namespace zev::cases::test {
namespace {

using namespace zev::literals;

TEST(MMzuMonat, WritesDayMonthNameAndYear) {
    EXPECT_EQ(MMzuMonat(makeDate(2003, 3, 5)), " 5. März 2003"_cp);
    EXPECT_EQ(MMzuMonat(makeDate(1999, 12, 31)), "31. Dezember 1999");
    EXPECT_EQ(MMzuMonat(0), " 0.     0");
}

TEST(ORTohnePLZ, DropsFourOrFiveDigitPostcodes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"12345 Musterstadt     ", "Musterstadt"},
        {"1234 Musterstadt", "Musterstadt"},
        {"Musterstadt   ", "Musterstadt"},
        {"01234 Musterstadt", "01234 Musterstadt"},  // no digit 1-9 in front: whole text
        {"", ""},
        {"12345", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ORTohnePLZ(c.in), c.out) << c.in;
}

TEST(YearsBetween, CountsWholeYearsByCalendarDigits) {
    EXPECT_EQ(yearsBetween(makeDate(1930, 5, 20), makeDate(2003, 2, 10)), 72);
    EXPECT_EQ(yearsBetween(makeDate(1930, 2, 10), makeDate(2003, 2, 10)), 73);
    EXPECT_EQ(yearsBetween(makeDate(1930, 2, 10), 0), 0);
    EXPECT_EQ(yearsBetween(0, makeDate(2003, 2, 10)), 0);
    EXPECT_EQ(yearsBetween(makeDate(2003, 2, 10), makeDate(2001, 6, 1)), -1);  // cut toward zero
    EXPECT_EQ(yearsBetween(makeDate(2003, 2, 10), makeDate(2002, 6, 1)), 0);
}

class DatumDifferenzTest : public CasesTest {};

TEST_F(DatumDifferenzTest, StoresYearsIntoAVariable) {
    PrivateFrame frame;
    frame.declare("nAlter", Value(0));
    DatumDifferenz(Value::date(makeDate(1930, 5, 20)), Value::date(makeDate(2003, 2, 10)), "nAlter");
    EXPECT_EQ(vars::get("nAlter").n(), 72);
    DatumDifferenz(Value::date(makeDate(1930, 5, 20)), Value::date(0), "nAlter");
    EXPECT_EQ(vars::get("nAlter").n(), 0);
}

TEST_F(DatumDifferenzTest, StoresYearsIntoAFieldOfTheCurrentRecordAndReleasesItsLock) {
    makeTable("alter", {{"NAME", 'C', 10}, {"JAHRE", 'N', 3}}, {{Value("a"), num(0)}});
    settings().exclusive = false;
    rdd::WorkArea& a = open(1, "alter");
    a.goTop();
    DatumDifferenz(Value::date(makeDate(1930, 2, 10)), Value::date(makeDate(2003, 2, 10)), "jahre");
    EXPECT_EQ(a.fieldGet(2).n(), 73);
    EXPECT_TRUE(a.lockList().empty());
}

TEST_F(DatumDifferenzTest, AnUnknownNameIsAnError) {
    setErrorHandler(nullptr);
    EXPECT_THROW(DatumDifferenz(Value::date(makeDate(1930, 2, 10)), Value::date(makeDate(2003, 2, 10)),
                                "gibtEsNicht"),
                 RtError);
}

}  // namespace
}  // namespace zev::cases::test

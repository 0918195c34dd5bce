// Dates: settings, CToD with EPOCH, DToC/DToS/SToD, parts, German names and arithmetic.
#include "platform/base/cp850.h"
#include "macro_test.h"

namespace zev::test {
namespace {

using namespace zev::literals;

class Dates : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        setDateFormatByName("GERMAN");
        setCentury(true);
    }
};

TEST_F(Dates, CToDReadsDigitsInFormatOrderWithEpoch) {
    struct Case {
        const char* text;
        const char* dtos;
    } cases[] = {
        {"25.12.2024", "20241225"}, {"25/12/2024", "20241225"}, {"25122024", "        "},
        {"1.2.24", "19240201"},     {"31.02.2024", "        "}, {"", "        "},
        {"  .  .    ", "        "}, {"31.04.2024", "        "}, {"29.02.2023", "        "},
        {"29.02.2024", "20240229"}, {"31.02.2003", "        "},
    };
    for (const auto& c : cases) {
        vars::assign("cText", Value(c.text));
        EXPECT_EQ(ev("DToS(CToD(cText))").str(), c.dtos) << c.text;
    }
    settings().epoch = 1950;
    EXPECT_EQ(ev("DToS(CToD(\"1.1.49\"))").str(), "20490101");
    EXPECT_EQ(ev("DToS(CToD(\"1.1.50\"))").str(), "19500101");
}

TEST_F(Dates, FormattingFollowsTheSettings) {
    expectShown({
        {"DToC(SToD(\"19840325\"))", "25.03.1984"},
        {"DToC(CToD(\"\"))", "  .  .    "},
        {"SToD(\"19840325\")", "25.03.1984"},
        {"DToS(CToD(\"\"))", "        "},
        {"DToS(SToD(\"2024011\"))", "        "},
        {"DToS(SToD(\"20241301\"))", "        "},
    });
    setCentury(false);
    expectShown({{"DToC(SToD(\"19840325\"))", "25.03.84"}});
    setDateFormatByName("AMERICAN");
    expectShown({{"DToC(SToD(\"19840325\"))", "03/25/84"}});
}

TEST_F(Dates, PartsAndNames) {
    vars::assign("d", ev("SToD(\"19840325\")"));
    EXPECT_EQ(ev("Day(d)").n(), 25);
    EXPECT_EQ(ev("Month(d)").n(), 3);
    EXPECT_EQ(ev("Year(d)").n(), 1984);
    EXPECT_EQ(ev("DoW(d)").n(), 1);  // a Sunday
    EXPECT_EQ(ev("CMonth(d)").str(), "März"_cp);
    EXPECT_EQ(ev("CDoW(d)").str(), "Sonntag");
    EXPECT_EQ(ev("d").d(), 2445785);
    for (const char* e : {"Day(CToD(''))", "Month(CToD(''))", "Year(CToD(''))", "DoW(CToD(''))"})
        EXPECT_EQ(ev(e).n(), 0) << e;
    EXPECT_EQ(ev("CMonth(CToD(''))").str(), "");
    EXPECT_EQ(ev("CDoW(CToD(''))").str(), "");
}

TEST_F(Dates, Arithmetic) {
    vars::assign("d", ev("SToD(\"19840325\")"));
    expectShown({
        {"d + 7", "01.04.1984"},
        {"7 + d", "01.04.1984"},
        {"d - 25", "29.02.1984"},
        {"d + 1.9", "26.03.1984"},
        {"SToD(\"19840401\") - d", "         7"},
        {"(e := d, e++, e)", "26.03.1984"},
        {"d < SToD(\"19840326\")", ".T."},
        {"CToD(\"\") < d", ".T."},
        {"d == SToD(\"19840325\")", ".T."},
    });
    // The classic quirk: date + date is the date of the summed day numbers.
    EXPECT_EQ(ev("d + SToD(\"19840325\")").d(), 2 * 2445785);
    EXPECT_EQ(errorOf("d * 2").subCode, 1083);
    EXPECT_EQ(errorOf("1 - d").subCode, 1082);
}

TEST_F(Dates, DateAndTimeOfTheClock) {
    EXPECT_TRUE(ev("Date()").isDate());
    EXPECT_FALSE(ev("Date()").empty());
    EXPECT_EQ(ev("Len(Time())").n(), 8);
    double s = ev("Seconds()").n();
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 86400);
}

}  // namespace
}  // namespace zev::test

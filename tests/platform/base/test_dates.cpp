#include <gtest/gtest.h>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/settings.h"

using namespace zev;
using namespace zev::literals;

namespace {

class DatesTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};

struct Ymd {
    int y, m, d;
};

Ymd split(DayNum n) {
    Ymd r{};
    splitDate(n, r.y, r.m, r.d);
    return r;
}

}  // namespace

TEST_F(DatesTest, DayNumbersAreJulian) {
    EXPECT_EQ(makeDate(1984, 3, 25), 2445785);
    EXPECT_EQ(makeDate(2000, 1, 1), 2451545);
    EXPECT_EQ(makeDate(1984, 3, 26) - makeDate(1984, 3, 25), 1);
}

TEST_F(DatesTest, SplitInvertsMakeOverTwoCenturies) {
    DayNum prev = makeDate(1899, 12, 31);
    for (int y = 1900; y <= 2100; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                const DayNum n = makeDate(y, m, d);
                if (n == 0) continue;
                ASSERT_EQ(n, prev + 1) << y << "-" << m << "-" << d;
                const Ymd r = split(n);
                ASSERT_TRUE(r.y == y && r.m == m && r.d == d) << y << "-" << m << "-" << d;
                prev = n;
            }
}

TEST_F(DatesTest, ImpossibleDatesAreEmpty) {
    const Ymd bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 2, 30}, {2024, 4, 31},
                       {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1}};
    for (const Ymd& b : bad) EXPECT_EQ(makeDate(b.y, b.m, b.d), 0) << b.y << "-" << b.m << "-" << b.d;
    EXPECT_NE(makeDate(2000, 2, 29), 0);
    EXPECT_NE(makeDate(2024, 2, 29), 0);
    const Ymd e = split(0);
    EXPECT_TRUE(e.y == 0 && e.m == 0 && e.d == 0);
}

TEST_F(DatesTest, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(dayOfWeek(makeDate(1984, 3, 25)), 1);   // Sunday
    EXPECT_EQ(dayOfWeek(makeDate(2024, 12, 25)), 4);  // Wednesday
    EXPECT_EQ(dayOfWeek(makeDate(2024, 12, 28)), 7);  // Saturday
    EXPECT_EQ(dayOfWeek(0), 0);
}

TEST_F(DatesTest, DtocFollowsTheFormat) {
    struct Row {
        const char* format;
        DayNum date;
        const char* expected;
    };
    const DayNum xmas = makeDate(2024, 12, 25);
    const DayNum early = makeDate(2005, 3, 7);
    const Row rows[] = {
        {"mm/dd/yy", xmas, "12/25/24"},     {"mm/dd/yyyy", xmas, "12/25/2024"},
        {"dd.mm.yyyy", early, "07.03.2005"}, {"dd.mm.yy", early, "07.03.05"},
        {"yy.mm.dd", xmas, "24.12.25"},     {"DD.MM.YYYY", xmas, "25.12.2024"},
        {"dd.mm.yyyy", 0, "  .  .    "},    {"mm/dd/yy", 0, "  /  /  "},
    };
    for (const Row& r : rows) {
        setDateFormat(r.format);
        EXPECT_EQ(dtoc(r.date), r.expected) << r.format;
    }
}

TEST_F(DatesTest, CtodGermanEpoch1900) {
    setDateFormatByName("GERMAN");
    setCentury(true);
    struct Row {
        const char* text;
        DayNum expected;
    };
    const Row rows[] = {
        {"25.12.2024", makeDate(2024, 12, 25)}, {"25/12/2024", makeDate(2024, 12, 25)},
        {"25122024", 0},                        {"1.2.24", makeDate(1924, 2, 1)},
        {"31.02.2024", 0},                      {"", 0},
        {"  .  .    ", 0},                      {"25.12.", makeDate(1900, 12, 25)},
        {"  25.12.2024 trailing", makeDate(2024, 12, 25)},
        {"29.02.2023", 0},                      {"01.13.2024", 0},
    };
    for (const Row& r : rows) EXPECT_EQ(ctod(r.text), r.expected) << '"' << r.text << '"';
}

TEST_F(DatesTest, CtodEpochAndFieldOrder) {
    setDateFormatByName("GERMAN");
    settings().epoch = 1950;
    EXPECT_EQ(ctod("01.01.49"), makeDate(2049, 1, 1));
    EXPECT_EQ(ctod("01.01.50"), makeDate(1950, 1, 1));
    EXPECT_EQ(ctod("01.01.1949"), makeDate(1949, 1, 1));
    settings().epoch = 1926;  // "this year - 99" style
    EXPECT_EQ(ctod("1.1.25"), makeDate(2025, 1, 1));
    EXPECT_EQ(ctod("1.1.26"), makeDate(1926, 1, 1));

    settings().epoch = 1900;
    setDateFormatByName("AMERICAN");
    EXPECT_EQ(ctod("12/25/24"), makeDate(1924, 12, 25));
    setDateFormatByName("ANSI");
    EXPECT_EQ(ctod("2024.12.25"), makeDate(2024, 12, 25));
}

TEST_F(DatesTest, DtocAndCtodRoundTrip) {
    setDateFormat("dd.mm.yyyy");
    const DayNum d = makeDate(1999, 7, 31);
    EXPECT_EQ(ctod(dtoc(d)), d);
    EXPECT_EQ(ctod(dtoc(0)), 0);
}

TEST_F(DatesTest, DtosAndStod) {
    EXPECT_EQ(dtos(makeDate(2024, 1, 5)), "20240105");
    EXPECT_EQ(dtos(0), "        ");
    EXPECT_EQ(stod("20240105"), makeDate(2024, 1, 5));
    for (const char* bad : {"2024010", "202401051", "2024-105", "20240230", "        ", ""})
        EXPECT_EQ(stod(bad), 0) << '"' << bad << '"';
}

TEST_F(DatesTest, GermanNames) {
    EXPECT_EQ(cmonth(makeDate(2024, 3, 1)), "März"_cp);
    EXPECT_EQ(cmonth(makeDate(2024, 1, 1)), "Januar");
    EXPECT_EQ(cmonth(makeDate(2024, 12, 1)), "Dezember");
    EXPECT_EQ(cdow(makeDate(1984, 3, 25)), "Sonntag");
    EXPECT_EQ(cdow(makeDate(2024, 12, 28)), "Samstag");
    EXPECT_EQ(cmonth(0), "");
    EXPECT_EQ(cdow(0), "");
}

TEST_F(DatesTest, ClockIsPlausible) {
    EXPECT_GT(today(), makeDate(2020, 1, 1));
    const double s = secondsSinceMidnight();
    EXPECT_GE(s, 0.0);
    EXPECT_LT(s, 86400.0);
    const std::string t = timeString();
    ASSERT_EQ(t.size(), 8u);
    EXPECT_TRUE(t[2] == ':' && t[5] == ':') << t;
    EXPECT_LT(std::stoi(t.substr(0, 2)), 24) << t;
    EXPECT_LT(std::stoi(t.substr(3, 2)), 60) << t;
}

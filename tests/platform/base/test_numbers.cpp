#include <gtest/gtest.h>

#include "platform/base/numbers.h"
#include "platform/base/settings.h"

using namespace zev;

namespace {
class NumbersTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};
}  // namespace

TEST_F(NumbersTest, RoundIsHalfAwayFromZeroOnDecimals) {
    struct Row {
        double v;
        int dec;
        double expected;
    };
    const Row rows[] = {
        {0.5, 0, 1},        {-0.5, 0, -1},          {0.55, 1, 0.6},     {-0.55, 1, -0.6},
        {50, -2, 100},      {-50, -2, -100},        {10.5, -1, 10},     {1.005, 2, 1.01},
        {2.675, 2, 2.68},   {-2.675, 2, -2.68},     {1234.5678, 2, 1234.57},
        {0.049, 1, 0.0},    {999.95, 1, 1000.0},    {0.1 + 0.2, 15, 0.3},
        {1e15 + 0.5, 0, 1e15 + 1},                  {12345.0, 3, 12345.0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(roundHalfAway(r.v, r.dec), r.expected) << r.v << " " << r.dec;
}

TEST_F(NumbersTest, StrWithWidthAndDecimals) {
    struct Row {
        double v;
        int width, dec;
        const char* expected;
    };
    const Row rows[] = {
        {10.50, 5, 0, "   11"},    {-10.50, 5, 0, "  -11"},     {100000, 5, 0, "*****"},
        {-10.50, 5, 1, "-10.5"},   {10, 5, 1, " 10.0"},         {-100000, 8, 1, "********"},
        {0.5, 3, 2, ".50"},        {-0.5, 4, 2, "-.50"},        {0.5, 4, 2, "0.50"},
        {-0.001, 5, 2, " 0.00"},   {1234.5, 8, 2, " 1234.50"},  {9.999, 4, 2, "****"},
        {0, 3, 0, "  0"},          {12, 2, 0, "12"},            {123, 2, 0, "**"},
        {1.0 / 0.0, 5, 0, "*****"},
        // whole numbers (written directly) beside their neighbours with fractions
        {4711, 6, 0, "  4711"},    {-4711, 6, 0, " -4711"},     {-0.0, 3, 0, "  0"},
        {0, 3, 2, ".00"},          {0, 4, 2, "0.00"},           {-7, 6, 2, " -7.00"},
        {999999, 6, 0, "999999"},  {1000000, 6, 0, "******"},   {999999.5, 6, 0, "******"},
        {1e15 - 1, 16, 0, " 999999999999999"},                  {1e15, 17, 0, " 1000000000000000"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(strN(r.v, r.width, r.dec), r.expected) << r.v << "," << r.width << "," << r.dec;
    EXPECT_EQ(strN(5, 0, 0), "");
}

TEST_F(NumbersTest, StrZero) {
    EXPECT_EQ(strZero(-10, 5, 0), "-0010");
    EXPECT_EQ(strZero(10.50, 5, 0), "00011");
    EXPECT_EQ(strZero(3.5, 6, 2), "003.50");
    EXPECT_EQ(strZero(100000, 5, 0), "*****");
}

TEST_F(NumbersTest, StrByDisplayAttributes) {
    struct Row {
        double v;
        int width, dec;
        const char* expected;
    };
    const Row rows[] = {
        {10, 10, 0, "        10"},
        {10.50, 13, 2, "        10.50"},
        {100.2 * 200.12, 14, 3, "     20052.024"},
        {100.20 * 200.12, 15, 4, "     20052.0240"},
        {4 * 2.0, 12, 1, "         8.0"},
        {2.0 / 4, 13, 2, "         0.50"},
        {100.0 / 13, 13, 2, "         7.69"},
        {1984, 5, 0, " 1984"},
        {101.127, 11, 3, "    101.127"},  // field N(11,3)
        {100, 11, 0, "        100"},      // field N(11,0)
        {1234567890.0 * 1234567890.0, 20, 0, " 1524157875019052000"},
        {12345, 3, 0, "12345"},           // attributes too small: shown whole
    };
    for (const Row& r : rows)
        EXPECT_EQ(strDefault(r.v, r.width, r.dec), r.expected) << r.v << "," << r.width << "," << r.dec;
}

TEST_F(NumbersTest, FixedUsesSetDecimals) {
    settings().fixed = true;
    EXPECT_EQ(strDefault(1234.567, 14, 3), "      1234.57");
    EXPECT_EQ(strDefault(10, 10, 0), "        10.00");
    settings().decimals = 0;
    EXPECT_EQ(strDefault(2.5, 12, 1), "         3");
}

TEST_F(NumbersTest, ValReadsTheLeadingNumber) {
    struct Row {
        const char* text;
        double value;
        int width, dec;
    };
    const Row rows[] = {
        {"  -12", -12, 5, 0}, {"- 12", 0, 4, 0},   {"--12", 0, 4, 0},      {"+-1", 0, 3, 0},
        {"12-", 12, 3, 0},    {" 13.1.9", 13.1, 7, 3}, {"1E2", 1, 3, 0},   {"0x10", 0, 4, 0},
        {".5", 0.5, 2, 1},    {"1HELLO.", 1, 7, 0}, {"", 0, 10, 0},        {" ", 0, 1, 0},
        {"A", 0, 1, 0},       {"15.0", 15.0, 4, 1}, {"15.001 ", 15.001, 7, 4},
        {"\t\r\n7", 7, 4, 0}, {"+5", 5, 2, 0},      {"1234567.891", 1234567.891, 11, 3},
    };
    for (const Row& r : rows) {
        int width = -1, dec = -1;
        EXPECT_DOUBLE_EQ(val(r.text, &width, &dec), r.value) << '"' << r.text << '"';
        EXPECT_EQ(width, r.width) << '"' << r.text << '"';
        EXPECT_EQ(dec, r.dec) << '"' << r.text << '"';
    }
    int width = 0, dec = 0;
    const double v = val("15.001 ", &width, &dec);
    EXPECT_EQ(strDefault(v, width, dec), "15.0010");
}

TEST_F(NumbersTest, NumberTextHasNoPadding) {
    EXPECT_EQ(numberText(-12.5, 2), "-12.50");
    EXPECT_EQ(numberText(10, 0), "10");
    EXPECT_EQ(numberText(0.25, 1), "0.3");
}

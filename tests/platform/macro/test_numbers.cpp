// Number formatting and arithmetic attributes: Str, StrZero, Val, Int, Round, Mod, % and the
// width/decimals results carry.
#include "macro_test.h"

namespace zev::test {
namespace {

using Numbers = MacroTest;

TEST_F(Numbers, StrAndStrZero) {
    expectShown({
        {"Str(10)", "        10"},
        {"Str(10.50, 5)", "   11"},
        {"Str(-10.50, 5)", "  -11"},
        {"Str(-10.50, 5, 1)", "-10.5"},
        {"Str(100000, 5)", "*****"},
        {"Str(-100000, 8, 1)", "********"},
        {"Str(10, 5, 1)", " 10.0"},
        {"Str(10, -5)", "        10"},
        {"Str(-1.5, 5, 0)", "   -2"},
        {"Str(2.5, 1)", "3"},
        {"StrZero(-10, 5)", "-0010"},
        {"StrZero(10.50, 5)", "00011"},
        {"StrZero(7, 3, 1)", "7.0"},
    });
}

TEST_F(Numbers, ResultAttributesDriveStr) {
    expectShown({
        {"Str(10.50)", "        10.50"},
        {"Str(100.2*200.12)", "     20052.024"},
        {"Str(100.20*200.12)", "     20052.0240"},
        {"Str(4*2.0)", "         8.0"},
        {"Str(2/4)", "         0.50"},
        {"Str(100/13)", "         7.69"},
        {"Str(4/2)", "         2"},
        {"Str(1.5 + 2.25)", "         3.75"},
        {"Str(Val(\"15.001 \"))", "15.0010"},
        {"Str(-(Val(\"10\")))", "       -10"},
        {"Str(1234567890*1234567890)", " 1524157875019052000"},
        {"Str(12345678901)", " 12345678901"},
        {"Str(Year(SToD(\"19840325\")))", " 1984"},
        {"Str(Month(SToD(\"19840325\")))", "  3"},
        {"Str(Int(-10.5))", "       -10"},
        {"Str(Round(0.55, 1))", "         0.6"},
        {"Str(Abs(-5.25))", "         5.25"},
        {"Str(SToD(\"19840326\") - SToD(\"19840325\"))", "         1"},
        {"Str(1 + 2 * 3 / 4 - 2 ** 2 ^ 3)", "       -61.50"},
    });
}

TEST_F(Numbers, RunTimeDivisionCarriesSetDecimals) {
    expectShown({{"(n := 4, m := 2, Str(n/m))", "         2.00"}});
    settings().decimals = 4;
    expectShown({{"Str(2/4)", "         0.5000"}, {"Str(n/m)", "         2.0000"}});
}

TEST_F(Numbers, FieldValuesKeepTheirFieldWidth) {
    FakeAreas areas;
    setTableHooks(&areas);
    expectShown({
        {"Str(FIELD->BETRAG)", "    101.127"},
        {"Str(auftrnr)", "  4711"},
        {"(x := auftrnr, Str(x))", "  4711"},
        {"Str(auftrnr, 6, 0) + 'x'", "  4711x"},
        {"Str(auftrnr + 1)", "      4712"},
    });
}

TEST_F(Numbers, SetFixedShowsSetDecimals) {
    settings().fixed = true;
    expectShown({{"Transform(1234.567, \"\")", "      1234.57"}, {"10", "        10.00"}});
}

TEST_F(Numbers, ValReadsTheClassicWay) {
    struct Case {
        const char* text;
        double value;
        int dec;
    } cases[] = {
        {"  -12", -12, 0}, {"- 12", 0, 0},    {"--12", 0, 0}, {"+-1", 0, 0},   {"12-", 12, 0},
        {" 13.1.9", 13.1, 3}, {"1E2", 1, 0}, {"0x10", 0, 0}, {".5", 0.5, 1},  {"1HELLO.", 1, 0},
        {"", 0, 0},        {" ", 0, 0},       {"A", 0, 0},    {"15.0", 15, 1}, {"  12,5", 12, 0},
    };
    for (const auto& c : cases) {
        vars::assign("cText", Value(c.text));
        Value v = ev("Val(cText)");
        EXPECT_DOUBLE_EQ(v.n(), c.value) << c.text;
        EXPECT_EQ(v.dec(), c.dec) << c.text;
    }
    EXPECT_EQ(ev("Val(\"\")").width(), 10);
    EXPECT_EQ(ev("Val(\"  12,5\")").width(), 6);
}

TEST_F(Numbers, RoundIntModAndRemainder) {
    struct Case {
        const char* expr;
        double value;
    } cases[] = {
        {"Round(0.5, 0)", 1},     {"Round(-0.5, 0)", -1},  {"Round(0.55, 1)", 0.6},
        {"Round(50, -2)", 100},   {"Round(-50, -2)", -100}, {"Round(10.5, -1)", 10},
        {"Round(2.675, 2)", 2.68}, {"Int(-10.5)", -10},     {"Int(10.9)", 10},
        {"-3 % 2", -1},           {"3 % -2", 1},           {"-1 % 3", -1},
        {"Mod(-1, 3)", 2},        {"Mod(1, -3)", -2},      {"Mod(3, -2)", -1},
        {"Mod(-3, 3)", 0},        {"Abs(-7)", 7},          {"Max(1, 2.5)", 2.5},
        {"Min(1, 2.5)", 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ev(c.expr).n(), c.value) << c.expr;
    EXPECT_EQ(ev("Max(SToD(\"20240101\"), SToD(\"20230101\"))").d(), ev("SToD(\"20240101\")").d());
    EXPECT_EQ(ev("Round(1.234, 1)").dec(), 1);
    EXPECT_EQ(ev("Round(1234, -2)").dec(), 0);
}

}  // namespace
}  // namespace zev::test

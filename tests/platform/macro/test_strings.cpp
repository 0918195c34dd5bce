// Strings: comparisons under SET EXACT, + - $, and the string functions.
#include "platform/base/cp850.h"
#include "macro_test.h"

namespace zev::test {
namespace {

using namespace zev::literals;
using Strings = MacroTest;

TEST_F(Strings, ComparisonFollowsSetExact) {
    struct Case {
        const char* expr;
        bool off, on;
    } cases[] = {
        {"\"ABC\" = \"\"", true, false},      {"\"\" = \"ABC\"", false, false},
        {"\"ABCD\" = \"ABC\"", true, false},  {"\"ABC\" = \"ABCD\"", false, false},
        {"\"ABCD\" > \"ABC\"", false, true},  {"\"ABC\" < \"ABC \"", true, false},
        {"\"ABC\" = \"ABC \"", false, true},  {"\"ABC \" = \"ABC\"", true, true},
        {"\" 123\" = \"123\"", false, false}, {"\"ABC\" == \"ABC \"", false, false},
        {"\"ABCD\" >= \"ABC\"", true, true},  {"\"ABC\" != \"\"", false, true},
        {"\"abc\" = \"ab\"", true, false},    {"\"abc\" == \"ab\"", false, false},
        {"\"A\" < \"a\"", true, true},        {"Chr(0) < \" \"", true, true},
        {"\"abc\" <> \"ab\"", false, true},   {"\"abc\" # \"abd\"", true, true},
    };
    for (const auto& c : cases) {
        settings().exact = false;
        EXPECT_EQ(ev(c.expr).l(), c.off) << c.expr << " EXACT OFF";
        settings().exact = true;
        EXPECT_EQ(ev(c.expr).l(), c.on) << c.expr << " EXACT ON";
    }
}

TEST_F(Strings, CodePage850BytesCompareUnsigned) {
    vars::assign("cUml", Value("\x84"));  // ä
    EXPECT_TRUE(ev("cUml > \"z\"").l());
    EXPECT_EQ(ev("Upper(cUml)").str(), "\x8E");
    EXPECT_EQ(ev("Lower(\"" + "ÄÖÜ"_cp + "X\")").str(), "äöüx"_cp);
}

TEST_F(Strings, ConcatenationAndContains) {
    expectShown({
        {"\"A  \" - \"B \" + \"|\"", "AB   |"},
        {"\"   \" - \"B \" + \"|\"", "B    |"},
        {"'ab' + [cd] + \"ef\"", "abcdef"},
        {"\"de\" $ \"bcde\"", ".T."},
        {"\"D\" $ \"bcde\"", ".F."},
        {"\"\" $ \"abc\"", ".F."},
        {"! \"x\" $ \"abc\"", ".T."},
    });
}

TEST_F(Strings, Functions) {
    expectShown({
        {"SubStr(\"abcdef\", 2, 3)", "bcd"},
        {"SubStr(\"abcdef\", 0, 2)", "ab"},
        {"SubStr(\"abcdef\", -2)", "ef"},
        {"SubStr(\"abcdef\", 9) + \"|\"", "|"},
        {"SubStr(\"abcdef\", 2, -1) + \"|\"", "|"},
        {"SubStr(\"abc\", -9)", "abc"},
        {"Left(\"abc\", 2)", "ab"},
        {"Left(\"abc\", 0) + \"|\"", "|"},
        {"Left(\"abc\", 9)", "abc"},
        {"Right(\"abc\", 2)", "bc"},
        {"Right(\"abc\", 9)", "abc"},
        {"Right(5, 1) + \"|\"", "|"},
        {"Str(At(\"b\", \"abcb\"), 2)", " 2"},
        {"Str(RAt(\"b\", \"abcb\"), 2)", " 4"},
        {"Str(At(\"\", \"abc\"), 2)", " 0"},
        {"Str(At(\"x\", \"abc\"), 2)", " 0"},
        {"Str(Len(\"abc\"), 2)", " 3"},
        {"Str(Len({1, 2}), 2)", " 2"},
        {"Trim(\"  a  \") + \"|\"", "  a|"},
        {"RTrim(\"a \" + Chr(9)) == \"a \" + Chr(9)", ".T."},
        {"LTrim(Chr(13) + Chr(10) + \" a \") + \"|\"", "a |"},
        {"AllTrim(\" \" + Chr(9) + \"U\" + Chr(9)) == \"U\" + Chr(9)", ".T."},
        {"PadL(\"ab\", 4, \"*\")", "**ab"},
        {"PadR(\"ab\", 4, \"*\")", "ab**"},
        {"PadC(\"ab\", 5, \"*\")", "*ab**"},
        {"PadL(\"abcdef\", 5)", "abcde"},
        {"PadR(\"abcdef\", 5)", "abcde"},
        {"PadC(\"abcdef\", 5)", "abcde"},
        {"PadL(10, 5)", "   10"},
        {"PadL(-1.5, 6)", "  -1.5"},
        {"PadR(.T., 3) + \"|\"", "|"},
        {"Space(3) + \"|\"", "   |"},
        {"Space(-1) + \"|\"", "|"},
        {"Replicate(\"ab\", 2.7)", "abab"},
        {"StrTran(\"a-b-c-d\", \"-\")", "abcd"},
        {"StrTran(\"a-b-c-d\", \"-\", \"+\", 2)", "a-b+c+d"},
        {"StrTran(\"a-b-c-d\", \"-\", \"+\", 2, 1)", "a-b+c-d"},
        {"Stuff(\"ABCDEF\", 2, 3, \"xyz\")", "AxyzEF"},
        {"Stuff(\"ABCDEF\", 2, 0, \"xyz\")", "AxyzBCDEF"},
        {"Stuff(\"ABC\", 9, 2, \"x\")", "ABCx"},
        {"Chr(256) == Chr(0)", ".T."},
        {"Str(Asc(Chr(-65)), 3)", "191"},
        {"Str(Asc(\"\"), 1)", "0"},
        {"Upper(\"abc1\")", "ABC1"},
        {"ConvToAnsiCP(Chr(132)) == Chr(228)", ".T."},
    });
}

TEST_F(Strings, FieldLengthIsTheFieldWidth) {
    FakeAreas areas;
    setTableHooks(&areas);
    EXPECT_EQ(ev("Len(name)").n(), 10);
}

TEST_F(Strings, EmptyAndValType) {
    expectShown({
        {"Empty(\" \" + Chr(0))", ".F."},
        {"Empty(\" \" + Chr(13) + Chr(9))", ".T."},
        {"Empty(1.5 * 1.5 - 2.25)", ".T."},
        {"Empty({0})", ".F."},
        {"Empty({})", ".T."},
        {"Empty(NIL)", ".T."},
        {"Empty({|| .F.})", ".F."},
        {"ValType(\"x\") + ValType(1) + ValType(Date()) + ValType(.T.) + ValType({}) + ValType({||1}) + ValType(NIL)",
         "CNDLABU"},
    });
}

}  // namespace
}  // namespace zev::test

// The expression language: literals, precedence, logic, assignments, blocks, lists, IIF,
// the compile cache, Type() and blocks from text.
#include "platform/macro/limits.h"
#include "platform/rt/functions.h"
#include "macro_test.h"

namespace zev::test {
namespace {

using Language = MacroTest;

TEST_F(Language, Literals) {
    expectShown({
        {"\"a'b\" + 'c\"d' + [e]", "a'bc\"de"},
        {".T.", ".T."}, {".y.", ".T."}, {".F.", ".F."}, {".n.", ".F."},
        {"NIL", "NIL"}, {"nil", "NIL"},
        {"12", "        12"},
        {"10.50", "        10.50"},
        {".5", "         0.5"},
        {"0x1F", "        31"},
        {"{1, 2}", "{...}"},
        {"{|| 1}", "{||...}"},
    });
}

TEST_F(Language, Precedence) {
    struct Case {
        const char* expr;
        double value;
    } cases[] = {
        {"1 + 2 * 3 / 4 - 2 ** 2 ^ 3", -61.5},
        {"2 ** 2 ^ 3", 64},
        {"-2 ^ 2", 4},
        {"2 ^ -1", 0.5},
        {"-(2 + 3) * 2", -10},
        {"10 - 4 - 3", 3},
        {"100 / 10 / 5", 2},
        {"7 % 4 * 2", 6},
        {"- - 3", 3},
        {"+3", 3},
        {"(1, 2, 3)", 3},
        {"(1 + 2) * 3", 9},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ev(c.expr).n(), c.value) << c.expr;
    expectShown({
        {"1 < 2 .AND. 2 < 3", ".T."},
        {"!.T. .OR. .T.", ".T."},
        {".NOT. .T. .AND. .F.", ".F."},
        {"! \"a\" $ \"abc\"", ".F."},
        {".T. .OR. .F. .AND. .F.", ".T."},
        {"1 + 1 = 2", ".T."},
        {"\"a\" + \"b\" == \"ab\"", ".T."},
    });
}

TEST_F(Language, LogicShortCircuitsAndReturnsTheRightOperand) {
    Functions::add("TestNeverCalled", [](Args&) -> Value { throw std::logic_error("called"); });
    expectShown({
        {".F. .AND. TestNeverCalled()", ".F."},
        {".T. .OR. TestNeverCalled()", ".T."},
        {".T. .AND. 1", "         1"},
        {".F. .OR. \"x\"", "x"},
        {"IIF(.T., 1, TestNeverCalled())", "         1"},
        {"IF(.F., TestNeverCalled(), \"b\")", "b"},
        {"IIF(.F., 1)", "NIL"},
    });
    EXPECT_EQ(errorOf("1 .AND. .T.").subCode, 1066);
    EXPECT_EQ(errorOf("IIF(1, 2, 3)").subCode, 1066);
}

TEST_F(Language, EqualityWithNilAndMixedTypes) {
    expectShown({
        {"NIL == NIL", ".T."},
        {"NIL == 1", ".F."},
        {"NIL = 1", ".F."},
        {"1 != NIL", ".T."},
        {".F. < .T.", ".T."},
        {"1 = 1.0", ".T."},
    });
}

TEST_F(Language, Assignments) {
    expectShown({
        {"x := 5", "         5"},
        {"x", "         5"},
        {"x += 2", "         7"},
        {"x -= 1", "         6"},
        {"x *= 2", "        12"},
        {"x /= 4", "         3.00"},
        {"x %= 2", "         1.00"},
        {"(x := 2, x ^= 3)", "         8.00"},
        {"(c := \"ab\", c += \"cd\")", "abcd"},
        {"a := b := 3", "         3"},
        {"b", "         3"},
        {"(n := 1, n++)", "         1"},
        {"n", "         2"},
        {"++n", "         3"},
        {"(n--, n)", "         2"},
        {"--n", "         1"},
    });
}

TEST_F(Language, CodeBlocksFromText) {
    EXPECT_EQ(ev("Eval(&(\"{|a,b| a+b, a*b}\"), 2, 3)").n(), 6);
    // Block parameters hide variables of the same name; other names resolve at each call.
    ev("a := 100, y := 1, b := {|a| a + y}");
    EXPECT_EQ(ev("Eval(b, 1)").n(), 2);
    ev("y := 10");
    EXPECT_EQ(ev("Eval(b, 1)").n(), 11);
    EXPECT_EQ(ev("a").n(), 100);
    // Parameters are assignable and nested blocks keep the outer ones.
    EXPECT_EQ(ev("Eval({|p| p := p * 2, p + 1}, 4)").n(), 9);
    ev("mk := {|n| {|m| n + m}}, add5 := Eval(mk, 5), add7 := Eval(mk, 7)");
    EXPECT_EQ(ev("Eval(add5, 1)").n(), 6);
    EXPECT_EQ(ev("Eval(add7, 1)").n(), 8);
    EXPECT_EQ(ev("Eval({|| {|k| k * 3}}):eval(2)").n(), 6);
    EXPECT_EQ(errorOf("{|| 1}:size()").genCode, EG_NOMETHOD);
}

TEST_F(Language, BlockTextAndCompileBlock) {
    BlockPtr b = macro::compileBlock("{|x| x * 2}");
    Args a{Value(21)};
    EXPECT_EQ(b->eval(a).n(), 42);
    EXPECT_EQ(b->text(), "{|x| x * 2}");
    // Any other text gives a block without parameters that evaluates it.
    BlockPtr e = macro::compileBlock("1 + 1");
    Args none;
    EXPECT_EQ(e->eval(none).n(), 2);
    // A leading blank: the block evaluates to an (unexecuted) block.
    BlockPtr lazy = macro::compileBlock(" {|| 3}");
    EXPECT_TRUE(lazy->eval(none).isBlock());
}

TEST_F(Language, CompileCacheReturnsTheSameTree) {
    auto a = macro::compile("str(auftrnr,6,0)+kennz+zeile");
    auto b = macro::compile("str(auftrnr,6,0)+kennz+zeile");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, macro::compile("str(auftrnr,6,0)+kennz"));
}

TEST_F(Language, FunctionsRegisteredAfterCompilingAreFound) {
    auto e = macro::compile("TestLateFunction(2)");
    EXPECT_EQ(errorOf("TestLateFunction(2)").genCode, EG_NOFUNC);
    Functions::add("TestLateFunction", [](Args& a) { return Value(a[0].n() + 1); }, FunctionKind::Application);
    EXPECT_EQ(macro::eval(e).n(), 3);
}

TEST_F(Language, SkippedArgumentsCount) {
    Functions::add("TestArgs", [](Args& a) {
        std::string s = std::to_string(a.count());
        for (size_t i = 0; i < a.count(); ++i) s += a[i].valType();
        return Value(s);
    });
    expectShown({
        {"TestArgs()", "0"},
        {"TestArgs(NIL)", "1U"},
        {"TestArgs(1,,3)", "3NUN"},
        {"TestArgs(,)", "2UU"},
        {"TestArgs(1,)", "2NU"},
    });
}

// A call running again inside itself (a block that recurses through the same call) keeps
// its own arguments: the outer call reads its second argument after the inner ones are done.
// The arguments of a call that failed half-way do not linger into the next call.
TEST_F(Language, ArgumentsOfACallSurviveItsRecursion) {
    Functions::add("TestRunThenSecond", [](Args& a) {
        evalBlock(a[0]);
        return a[1];
    });
    ev("b := {|n| TestRunThenSecond({|| iif(n > 0, Eval(b, n - 1), 0)}, n)}");
    EXPECT_EQ(ev("Eval(b, 3)").n(), 3);
    EXPECT_EQ(ev("Eval(b, 0)").n(), 0);
    ev("c := {|n| TestArgsOf(n, iif(n > 0, Eval(c, n - 1), 'x'), n * 10)}");
    Functions::add("TestArgsOf", [](Args& a) {
        std::string s = "(";
        for (size_t i = 0; i < a.count(); ++i) s += (i ? "," : "") + (a[i].isNum() ? std::to_string(int(a[i].n())) : a[i].str());
        return Value(s + ")");
    });
    EXPECT_EQ(ev("Eval(c, 2)").str(), "(2,(1,(0,x,0),10),20)");
    EXPECT_EQ(errorOf("TestArgsOf(1, 2, Undefined_Name)").genCode, EG_NOVAR);
    ev("Undefined_Name := 3");
    EXPECT_EQ(ev("TestArgsOf(1, 2, Undefined_Name)").str(), "(1,2,3)");
}

// Joining strings extends the left operand's copy, never the variable, field or literal it
// came from.
TEST_F(Language, JoiningStringsLeavesTheOperandsAsTheyWere) {
    ev("cA := 'ab', b := {|p| p + '!'}");
    EXPECT_EQ(ev("cA + 'c' + cA").str(), "abcab");
    EXPECT_EQ(ev("cA").str(), "ab");
    auto e = macro::compile("'x' + cA");
    EXPECT_EQ(macro::eval(e).str(), "xab");
    EXPECT_EQ(macro::eval(e).str(), "xab") << "the literal stays 'x'";
    EXPECT_EQ(ev("Eval(b, cA) + Eval(b, cA)").str(), "ab!ab!");
    ev("r := {|p| p += 'z', p}");
    EXPECT_EQ(ev("Eval(r, @cA)").str(), "abz");
    EXPECT_EQ(ev("cA + cA").str(), "abzabz");
}

// What an expression nests a million deep ends without running the stack out when its last
// variable lets go of it: arrays in arrays, blocks holding blocks through their parameters,
// and the environments of blocks made inside blocks (each one's parent the one before).
TEST_F(Language, StructuresNestedAMillionDeepAreReleased) {
    const size_t before = macro::heldBytes();
    for (const char* build : {
             "a := {}, AEval(Array(1000000), {|| a := {a}})",
             "mk := {|x| {|| x}}, a := NIL, AEval(Array(1000000), {|| a := Eval(mk, a)})",
             "s := '{|x| &s}', a := &s, AEval(Array(1000000), {|| a := Eval(a, 1)})",
         }) {
        SCOPED_TRACE(build);
        ev(build);
        EXPECT_TRUE(ev("a := NIL, s := NIL, .T.").l());
        EXPECT_EQ(macro::heldBytes(), before) << "all of it is given back";
    }
}

TEST_F(Language, TypeOfExpressions) {
    Functions::add("TestUdf", [](Args&) -> Value { throw std::logic_error("Type() must not call it"); },
                   FunctionKind::Application);
    FakeAreas areas;
    setTableHooks(&areas);
    ev("cVar := \"x\"");
    struct Case {
        const char* text;
        const char* type;
    } cases[] = {
        {"cVar", "C"},         {"1 + 1", "N"},      {"Date()", "D"},        {".T.", "L"},
        {"{1}", "A"},          {"{|| 1}", "B"},     {"NIL", "U"},           {"undefinedVar", "U"},
        {"{1,2}[5]", "UE"},    {"1 +", "UE"},       {"\"a\" + 1", "UE"},    {"TestUdf()", "UI"},
        {"NoSuchFunc(1)", "UI"}, {"NOTES", "M"},    {"BEST->NOTES", "M"},   {"name", "C"},
        {"XX->name", "U"},     {"Upper(cVar)", "C"},
    };
    for (const auto& c : cases) {
        vars::assign("cText", Value(c.text));
        EXPECT_EQ(ev("Type(cText)").str(), c.type) << c.text;
    }
    EXPECT_EQ(errorOf("Type(100)").subCode, 1121);
}

TEST_F(Language, StringLiteralsExpandMacroVariables) {
    ev("cVar := \"Welt\", nVar := 5");
    expectShown({
        {"\"Hallo &cVar\"", "Hallo Welt"},
        {"\"Hallo &cVar.!\"", "Hallo Welt!"},
        {"\"Hallo &nVar\"", "Hallo &nVar"},
        {"\"Hallo &unbekannt\"", "Hallo &unbekannt"},
        {"\"A & B\"", "A & B"},
    });
}

}  // namespace
}  // namespace zev::test

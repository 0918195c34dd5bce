// Run-time errors: classic subcodes, the operation, and the expression that failed.
#include "macro_test.h"
#include "../../support/self_containing_arrays.h"
#include "platform/base/cp850.h"
#include "platform/macro/limits.h"
#include "platform/rt/functions.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>

namespace zev::test {
namespace {

using Errors = MacroTest;

// While it lives, the long strings and the arrays may hold `more` bytes beyond what they hold
// when it begins.
struct Budget {
    explicit Budget(size_t more) : before(macro::setMemoryBudget(macro::heldBytes() + more)) {}
    ~Budget() { macro::setMemoryBudget(before); }
    size_t before;
};

TEST_F(Errors, OperatorSubcodes) {
    ev("d := Date()");
    struct Case {
        const char* expr;
        int subCode;
        const char* operation;
    } cases[] = {
        {"\"C\" + 1", 1081, "+"},     {"NIL + 1", 1081, "+"},      {".T. + 1", 1081, "+"},
        {"\"A\" - 1", 1082, "-"},     {"\"A\" * 2", 1083, "*"},    {"1 / NIL", 1084, "/"},
        {"1 % \"x\"", 1085, "%"},     {"1 ^ NIL", 1088, "**"},     {"-\"1\"", 1080, "-"},
        {".NOT. 1", 1077, ".NOT."},   {"(s := \"s\", s++)", 1086, "++"}, {"(s := \"s\", --s)", 1087, "--"},
        {"1 $ \"AA\"", 1109, "$"},    {"\"A\" == 1", 1070, "=="},  {"\"A\" = 1", 1071, "="},
        {"\"A\" != 1", 1072, "!="},   {"\"A\" < 1", 1073, "<"},    {"\"A\" <= 1", 1074, "<="},
        {"\"A\" > 1", 1075, ">"},     {"\"A\" >= 1", 1076, ">="},  {"{} < {}", 1073, "<"},
        {"d + \"x\"", 1081, "+"},
    };
    for (const auto& c : cases) {
        ErrorInfo e = errorOf(c.expr);
        EXPECT_EQ(e.genCode, EG_ARG) << c.expr;
        EXPECT_EQ(e.subCode, c.subCode) << c.expr;
        EXPECT_EQ(e.operation, c.operation) << c.expr;
        EXPECT_EQ(e.description, "Argumentfehler") << c.expr;
    }
}

TEST_F(Errors, TheMessageNamesTheFailingPartOfTheExpression) {
    ErrorInfo e = errorOf("x := 1, y := \"a\" + 2");
    EXPECT_EQ(e.expression, "\"a\" + 2");
    EXPECT_EQ(e.text(), "Argumentfehler: +; Ausdruck: \"a\" + 2");
    ASSERT_EQ(e.args.size(), 2u);
    EXPECT_EQ(e.args[0].str(), "a");

    e = errorOf("Upper(SubStr(1, 2))");
    EXPECT_EQ(e.subCode, 1110);
    EXPECT_EQ(e.operation, "SUBSTR");
    EXPECT_EQ(e.expression, "SubStr(1, 2)");

    e = errorOf("1 + Unbekannt(2)");
    EXPECT_EQ(e.genCode, EG_NOFUNC);
    EXPECT_EQ(e.description, "Unbekannte Funktion");
    EXPECT_EQ(e.operation, "Unbekannt");

    e = errorOf("Eval({|a| a + \"x\"}, 1)");
    EXPECT_EQ(e.subCode, 1081);
    EXPECT_EQ(e.expression, "a + \"x\"");
}

TEST_F(Errors, SyntaxErrorsNameTheText) {
    for (const char* t : {"1 +", "(1", "{1, 2", "a[1", "\"open", "f(1", "1 2", "{|a| a", "x :=", "@x", "1 := 2",
                          "a->", "&", "3 ++ 4 ++"}) {
        ErrorInfo e = errorOf(t);
        EXPECT_EQ(e.genCode, EG_SYNTAX) << t;
        EXPECT_EQ(e.expression, t) << t;
    }
}

TEST_F(Errors, ZeroDivisionGoesToTheHandlerWhichMaySubstitute) {
    EXPECT_EQ(errorOf("1 / 0").subCode, 1340);
    EXPECT_EQ(errorOf("1 % 0").subCode, 1341);
    EXPECT_EQ(errorOf("Mod(1, 0)").subCode, 1341);
    int calls = 0;
    ErrorHandler old = setErrorHandler([&](const ErrorInfo& e) {
        ++calls;
        EXPECT_TRUE(e.canSubstitute);
        return Value(0);
    });
    EXPECT_EQ(ev("5 + 1 / 0").n(), 5);
    EXPECT_EQ(ev("Mod(1, 0)").n(), 0);
    setErrorHandler(old);
    EXPECT_EQ(calls, 2);
}

TEST_F(Errors, FunctionArgumentErrors) {
    struct Case {
        const char* expr;
        int subCode;
    } cases[] = {
        {"Str(\"1\")", 1099},   {"Str(1, NIL)", 1099}, {"Str(1, 5, NIL)", 1099}, {"Val(1)", 1098},
        {"Int(\"1\")", 1090},   {"Len(5)", 1111},      {"Len(NIL)", 1111},       {"SubStr(5, 1)", 1110},
        {"Upper(1)", 1102},     {"Lower(1)", 1103},    {"Trim(1)", 1100},        {"LTrim(1)", 1101},
        {"Space(\"a\")", 1105}, {"Chr(\"a\")", 1104},  {"Asc(1)", 1107},         {"At(1, \"a\")", 1108},
        {"DToC(1)", 1118},      {"CToD(1)", 1119},     {"DToS(\"x\")", 1120},    {"Year(1)", 1112},
        {"Round(\"1\", 1)", 1094}, {"Abs(\"1\")", 1089}, {"Max(1, \"a\")", 1093}, {"Left(1, 1)", 1124},
        {"AAdd(1, 2)", 1123},   {"Replicate(1, 2)", 1106}, {"Space(10^12)", 1233},
        {"Replicate(\"ab\", 10^9)", 1233}, {"PadL(\"\", 10^10)", 1233},
        {"Array(10^9)", 1234},  {"ASize({}, 10^9)", 1234},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.expr).subCode, c.subCode) << c.expr;
}

TEST_F(Errors, MacroExpandingToItselfStops) {
    ev("cLoop := \"&cLoop\"");
    EXPECT_EQ(errorOf("&cLoop").genCode, EG_SYNTAX);
}

// Runaway expressions end in a run-time error the handler reports, never in a stack
// overflow; ordinary depths still work.
TEST_F(Errors, DeepRecursionAndNestingAreRunTimeErrors) {
    ev("bRec := {|n| IIF(n > 0, Eval(bRec, n - 1) + 1, 0)}");
    EXPECT_EQ(ev("Eval(bRec, 200)").n(), 200);
    EXPECT_NE(errorOf("Eval(bRec, 100000)").genCode, 0) << "block calling itself";

    auto nested = [](int n) { return std::string(n, '(') + "1" + std::string(n, ')'); };
    EXPECT_EQ(ev(nested(100)).n(), 1);
    EXPECT_NE(errorOf(nested(5000)).genCode, 0) << "nested parentheses";
    EXPECT_NE(errorOf("-" + std::string(20000, '-') + "1").genCode, 0) << "nested signs";

    auto chain = [](int n) {
        std::string s = "1";
        for (int i = 1; i < n; ++i) s += "+1";
        return s;
    };
    EXPECT_EQ(ev(chain(500)).n(), 500);
    EXPECT_NE(errorOf(chain(50000)).genCode, 0) << "chained terms";
    EXPECT_NE(errorOf("'a'" + std::string(50000, '$') ).genCode, 0) << "malformed chain";
}

// Dates stay in the calendar: a result beyond it is an error, not a garbled date.
TEST_F(Errors, DatesOutsideTheCalendarAreErrors) {
    for (const char* e : {"Date() + 1500000000", "Date() + 2000000000", "Date() - 1e12", "Date() + 1e300",
                          "CMonth(Date() + 1500000000)", "DToC(Date() + 2000000000)", "SToD('99991231') + 1",
                          "1e10 + Date()", "d := SToD('99991231'), ++d"}) {
        ErrorInfo err = errorOf(e);
        EXPECT_NE(err.genCode, 0) << e;
    }
    EXPECT_EQ(ev("DToS(SToD('99991230') + 1)").str(), "99991231");
    EXPECT_EQ(ev("DToS(SToD('20240101') + 366)").str(), "20250101");
    EXPECT_EQ(ev("CMonth(SToD('20240315') - 31)").str(), "Februar");
}

// Str() and Array() keep to the limits of the other builders of strings and arrays.
TEST_F(Errors, StrAndArrayHaveSizeLimits) {
    EXPECT_EQ(errorOf("Str(1, 1000000000)").genCode, EG_STROVERFLOW);
    EXPECT_EQ(errorOf("StrZero(1, 1000000000)").genCode, EG_STROVERFLOW);
    EXPECT_EQ(errorOf("Str(1, 10, 1000000000)").genCode, EG_STROVERFLOW);
    EXPECT_EQ(errorOf("Array(10000, 10000)").genCode, EG_LIMIT);
    EXPECT_EQ(errorOf("Array(300, 300, 300)").genCode, EG_LIMIT);
    EXPECT_EQ(ev("Len(Str(1, 20))").n(), 20);
    EXPECT_EQ(ev("Len(Array(100, 100)[100])").n(), 100);
}

// Expressions that would build without end (a self-containing array cloned, a text
// doubled again and again, a line padded to billions of characters) or take a number of
// decimals no number has end in a run-time error with a German text, never in an exhausted
// memory, a stack overflow or undefined behaviour; sizes below the limits still work.
TEST_F(Errors, BuildersKeepToTheLimitsOfStringsAndArrays) {
    struct Case {
        const char* expr;
        int genCode;
        const char* description;
    } cases[] = {
        {"a := {}, AAdd(a, a), AClone(a)", EG_LIMIT, "Array enthält sich selbst"},
        {"a := {1, {2}}, AAdd(a[2], a), AClone(a)", EG_LIMIT, "Array enthält sich selbst"},
        {"s := 'ab', AEval(Array(40), {|| s := s + s}), Len(s)", EG_STROVERFLOW, "Zeichenkette zu lang"},
        {"s := 'ab', AEval(Array(40), {|| s := s - s}), Len(s)", EG_STROVERFLOW, "Zeichenkette zu lang"},
        {"MemoLine('abc', 2^32, Date())", EG_STROVERFLOW, "Zeichenkette zu lang"},
        {"StrTran(Replicate('a', 2^20), 'a', Replicate('b', 2^16))", EG_STROVERFLOW, "Zeichenkette zu lang"},
        {"MemoTran(Replicate(Chr(13) + Chr(10), 2^20), Replicate('x', 2^16))", EG_STROVERFLOW,
         "Zeichenkette zu lang"},
        {"Round(1, 2^32)", EG_ARG, "Zu viele Dezimalstellen"},
        {"Round(1, -2^32)", EG_ARG, "Zu viele Dezimalstellen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        test::SelfContainingArraysAllowed cycles;
        const ErrorInfo e = errorOf(c.expr);
        EXPECT_EQ(e.genCode, c.genCode);
        EXPECT_EQ(e.description, cp850(c.description));
    }
    EXPECT_EQ(ev("a := {1, {2, {3}}}, b := AClone(a), a[2][2][1] := 9, b[2][2][1]").n(), 3);
    EXPECT_EQ(ev("x := {1}, a := {x, x}, Len(AClone(a))").n(), 2) << "shared, not cyclic";
    EXPECT_EQ(ev("s := 'ab', AEval(Array(20), {|| s := s + s}), Len(s)").n(), 2 << 20);
    EXPECT_EQ(ev("Len(MemoLine('abc', 1000))").n(), 1000);
    EXPECT_EQ(ev("Round(1.25, 254)").n(), 1.25);
    EXPECT_EQ(ev("Round(1234.5, -254)").n(), 0);
    EXPECT_EQ(ev("Round(1250, -2)").n(), 1300);
}

// A long string given to many places (an array filled with it) is one buffer they all
// share, not a copy each: AFill(Array(65536), Replicate("x", 1000000)) costs a megabyte,
// not 65 GB. All long strings together stay within the budget (set small here): a stored
// expression that builds one distinct long string after the other, by whatever function,
// ends in a run-time error, and what it built is given back.
TEST_F(Errors, LongStringsAreSharedAndAllTogetherStayWithinABudget) {
    Value filled = ev("a := AFill(Array(64), Replicate('x', 1000000)), a");
    ASSERT_EQ(filled.size(), 64u);
    for (size_t i = 1; i <= 64; ++i) {
        ASSERT_EQ(filled.at(i).str().size(), 1000000u);
        ASSERT_TRUE(filled.at(i).sharesTextWith(filled.at(1))) << "element " << i << " is a copy";
    }
    EXPECT_EQ(ev("a[2] := a[2] + 'y', Len(a[2]) + Len(a[3])").n(), 2000001) << "a change copies, the rest stay";
    filled = Value();
    ev("a := NIL");

    const size_t base = sharedTextBytes();
    Budget budget(16u << 20);
    const char* builders[] = {
        "a := Array(64), AEval(a, {|x, i| a[i] := Replicate('x', 1000000)})",
        "a := Array(64), AEval(a, {|x, i| a[i] := Space(1000000)})",
        "s := Space(1000000), a := Array(64), AEval(a, {|x, i| a[i] := s + 'z'})",
        "s := Space(1000000), a := Array(64), AEval(a, {|x, i| a[i] := Upper(s)})",
        "s := Space(1000000), a := Array(64), AEval(a, {|x, i| a[i] := PadR(s, 1000000 + i)})",
    };
    for (const char* expr : builders) {
        SCOPED_TRACE(expr);
        const ErrorInfo e = errorOf(expr);
        EXPECT_EQ(e.genCode, EG_MEM);
        EXPECT_EQ(e.description, cp850("Speichergrenze für Zeichenketten erreicht"));
        ev("a := NIL, s := NIL");
        EXPECT_LE(sharedTextBytes(), base + (1u << 20)) << "what was built is given back";
    }
    EXPECT_EQ(ev("a := Array(8), AEval(a, {|x, i| a[i] := Replicate('x', 1000000)}), Len(a[8])").n(), 1000000)
        << "below the budget strings are built as before";
}

// All arrays together stay within the budget (set small here) as the long strings do: arrays
// built one after the other, by whatever builder, end in a run-time error before the memory
// is gone, and what was built is given back; below it arrays are built as before.
TEST_F(Errors, AllArraysTogetherStayWithinABudget) {
    const size_t base = arrayBytes();
    Budget budget(64u << 20);
    const char* builders[] = {
        "a := Array(100000), AEval(a, {|x, i| a[i] := Array(1000)}), Len(a)",
        "a := {}, AEval(Array(400000), {|| AAdd(a, Array(200))})",
        "a := {}, AEval(Array(400000), {|| AAdd(a, {1, 2, 3, 4, 5, 6, 7, 8})})",
        "a := {}, AEval(Array(400000), {|x, i| AAdd(a, {}), ASize(a[i], 100)})",
        "x := Array(1000), a := {}, AEval(Array(400000), {|| AAdd(a, AClone(x))})",
        "a := {}, AEval(Array(400000), {|| AAdd(a, Array(10, 10))})",
        "a := Array(3000000)",
    };
    for (const char* expr : builders) {
        SCOPED_TRACE(expr);
        const ErrorInfo e = errorOf(expr);
        EXPECT_EQ(e.genCode, EG_MEM);
        EXPECT_EQ(e.subCode, 1236);
        EXPECT_EQ(e.description, cp850("Speichergrenze für Arrays erreicht"));
        ev("a := NIL, x := NIL");
        EXPECT_LE(arrayBytes(), base + (1u << 20)) << "what was built is given back";
    }
    EXPECT_EQ(ev("a := Array(100), AEval(a, {|x, i| a[i] := Array(1000)}), Len(a[100])").n(), 1000)
        << "below the budget arrays are built as before";
    ev("a := NIL");
}

// Long strings and arrays share one budget: what each builds fits in it alone, both together
// do not. Whichever is built when the budget is spent ends in the error of what it builds
// (built in turn, either); what is held never goes past the budget, and what was built is
// given back.
TEST_F(Errors, StringsAndArraysTogetherStayWithinOneBudget) {
    const size_t base = macro::heldBytes();
    Budget budget(64u << 20);
    struct Case {
        const char* expr;
        int subCode;  // 0: 1235 or 1236, as the budget is spent
    } cases[] = {
        {"s := Replicate('x', 40000000), a := Array(500000)", 1236},
        {"a := Array(500000), s := Replicate('x', 40000000)", 1235},
        {"a := Array(100000), AEval(a, {|x, i| a[i] := {Replicate('ab', 500), Array(20)}})", 0},
        {"a := Array(100000), AEval(a, {|x, i| a[i] := {Array(20), Replicate('ab', 500)}})", 0},
        {"a := {}, AEval(Array(100000), {|x, i| AAdd(a, Replicate(Str(i), 300)), AAdd(a, Array(10))})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const ErrorInfo e = errorOf(c.expr);
        EXPECT_EQ(e.genCode, EG_MEM);
        if (c.subCode) EXPECT_EQ(e.subCode, c.subCode) << e.description;
        else EXPECT_TRUE(e.subCode == 1235 || e.subCode == 1236) << e.subCode << " " << e.description;
        EXPECT_LE(macro::heldBytes(), base + (64u << 20));
        ev("a := NIL, s := NIL");
        EXPECT_LE(macro::heldBytes(), base + (1u << 20)) << "what was built is given back";
    }
    EXPECT_EQ(ev("s := Replicate('x', 20000000), a := Array(300000), Len(s) + Len(a)").n(), 20300000)
        << "below the budget both are built as before";
    ev("a := NIL, s := NIL");
}

struct ToolRun {
    int exitCode;     // 128 + the signal when one ended it
    std::string err;  // what it wrote to stderr
};

// `zevtool eval expr` in a child process whose address space is limited to `kb` KiB (none
// when 0), in an empty directory of its own.
ToolRun zevtoolUnderLimit(const char* expr, rlim_t kb) {
    char dir[] = "/tmp/zev_limit_XXXXXX";
    int err[2];
    if (!::mkdtemp(dir) || ::pipe(err) != 0) return {-1, "no directory or pipe"};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir) != 0) ::_exit(126);
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        const struct rlimit r {kb * 1024, kb * 1024};
        if (kb) ::setrlimit(RLIMIT_AS, &r);
        ::execl(ZEVTOOL, "zevtool", "eval", expr, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    ToolRun run{-1, {}};
    char buf[256];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) run.err.append(buf, static_cast<size_t>(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::rmdir(dir);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The budget is no more than the process can get: under an address-space limit below what
// the budget allows, strings and arrays built together end in the bound's error, and the
// tool tells it, where the memory ran out before (std::bad_alloc, the process aborted).
TEST_F(Errors, TheBudgetKeepsWithinWhatTheProcessCanGet) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps its shadow memory beyond any address-space limit";
#endif
    const char* exprs[] = {
        "a:=Array(1000000), AEval(a,{|x,i| a[i]:={Replicate(\"ab\",500),Array(20)}}), Len(a)",
        "a:=Array(1000000), AEval(a,{|x,i| a[i]:={Array(20),Replicate(\"ab\",500)}}), Len(a)",
        "a:={}, AEval(Array(3000), {|x,i| AAdd(a, Replicate(Chr(65+i%26), 1000000))}), Len(a)",
    };
    for (const char* expr : exprs) {
        SCOPED_TRACE(expr);
        const ToolRun run = zevtoolUnderLimit(expr, 1200000);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("Speichergrenze f\xc3\xbcr"), std::string::npos) << run.err;
    }
}

// An array nested three million deep, held by a variable of the tool's expression, ends with
// the tool: with the memory the budget allows, and under a limit the budget keeps within.
TEST_F(Errors, TheToolEndsANestedArrayOfAnyDepth) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps its shadow memory beyond any address-space limit";
#endif
    const char* expr = "a:={}, AEval(Array(3000000), {|| a:={a}}), 1";
    for (const rlim_t kb : {rlim_t(0), rlim_t(1200000)}) {
        SCOPED_TRACE(kb);
        const ToolRun run = zevtoolUnderLimit(expr, kb);
        EXPECT_TRUE(run.exitCode == 0 || (kb && run.exitCode == 1)) << run.exitCode << " " << run.err;
    }
}

// A memory the system refuses inside an evaluation, wherever it is asked for, is a run-time
// error the handler reports, never the end of the program.
TEST_F(Errors, AnExhaustedMemoryIsARunTimeError) {
    Functions::add("TestNoMemory", [](Args&) -> Value { throw std::bad_alloc(); });
    for (const char* expr : {"TestNoMemory()", "1 + Len(TestNoMemory())", "Eval({|| TestNoMemory()})",
                             "AEval({1}, {|| TestNoMemory()})"}) {
        SCOPED_TRACE(expr);
        const ErrorInfo e = errorOf(expr);
        EXPECT_EQ(e.genCode, EG_MEM);
        EXPECT_EQ(e.description, cp850("Nicht genug Speicher für den Ausdruck"));
    }
    BlockPtr b = macro::compileBlock("{|| TestNoMemory()}");
    Args none;
    EXPECT_THROW(b->eval(none), RtError) << "a block called from the program";
}

}  // namespace
}  // namespace zev::test

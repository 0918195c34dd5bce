// Arrays: literals, reference semantics, indexing and the array functions.
#include "macro_test.h"

namespace zev::test {
namespace {

using Arrays = MacroTest;

TEST_F(Arrays, ReferenceSemanticsAndIdentity) {
    ev("a := {1, 2, 3}, b := a, b[1] := \"x\"");
    EXPECT_EQ(ev("a[1]").str(), "x");
    EXPECT_TRUE(ev("a == b").l());
    EXPECT_FALSE(ev("{} == {}").l());
    EXPECT_EQ(errorOf("a = b").subCode, 1071);
    EXPECT_EQ(ev("Len({1, , 3})").n(), 3);
    EXPECT_TRUE(ev("{1, , 3}[2]").isNil());
}

TEST_F(Arrays, MultiDimensionalIndexing) {
    ev("a := Array(3, 2)");
    EXPECT_EQ(ev("Len(a)").n(), 3);
    EXPECT_EQ(ev("Len(a[2])").n(), 2);
    EXPECT_TRUE(ev("a[3, 2]").isNil());
    ev("a[2, 1] := 5, a[2][2] := 6");
    EXPECT_EQ(ev("a[2][1] + a[2, 2]").n(), 11);
    EXPECT_TRUE(errorOf("a[1, 1] += 2").genCode == EG_ARG);  // NIL + 2
    ev("a[3, 1] := 1, a[3, 1]++");
    EXPECT_EQ(ev("a[3, 1]").n(), 2);
}

TEST_F(Arrays, IndexErrors) {
    ev("a := {1, 2}");
    EXPECT_EQ(errorOf("a[0]").subCode, 1132);
    EXPECT_EQ(errorOf("a[3]").subCode, 1132);
    EXPECT_EQ(errorOf("a[3] := 1").subCode, 1133);
    EXPECT_EQ(errorOf("a[\"x\"]").subCode, 1068);
    EXPECT_EQ(errorOf("(n := 1, n[1])").subCode, 1068);
    EXPECT_EQ(errorOf("(n := 1, n[1] := 2)").subCode, 1069);
    EXPECT_EQ(errorOf("{1,2}[5]").genCode, EG_BOUND);
}

TEST_F(Arrays, ChangingFunctions) {
    ev("a := {1, 2, 3, 4}");
    EXPECT_EQ(ev("AAdd(a, 5)").n(), 5);
    EXPECT_EQ(ev("Len(a)").n(), 5);
    ev("ADel(a, 2)");
    EXPECT_EQ(ev("Len(a)").n(), 5);
    EXPECT_EQ(ev("a[2]").n(), 3);
    EXPECT_TRUE(ev("a[5]").isNil());
    ev("ADel(a, 9)");
    ev("AIns(a, 1)");
    EXPECT_TRUE(ev("a[1]").isNil());
    EXPECT_EQ(ev("a[2]").n(), 1);
    EXPECT_EQ(ev("a[5]").n(), 5);  // the NIL from ADel fell off the end
    ev("ASize(a, 2)");
    EXPECT_EQ(ev("Len(a)").n(), 2);
    ev("ASize(a, -1)");
    EXPECT_EQ(ev("Len(a)").n(), 0);
    EXPECT_TRUE(ev("ATail(a)").isNil());
    ev("AFill(ASize(a, 4), 7, 2, 2)");
    EXPECT_TRUE(ev("a[1] == NIL .AND. a[2] == 7 .AND. a[3] == 7 .AND. a[4] == NIL").l());
    EXPECT_EQ(ev("ATail(a := {1, 2})").n(), 2);
}

TEST_F(Arrays, ScanEvalCopyClone) {
    ev("a := {\"HELLO\", 0, \"ab\", {1}}");
    EXPECT_EQ(ev("AScan(a, \"\")").n(), 1);  // EXACT OFF: an empty search matches
    EXPECT_EQ(ev("AScan(a, 0.0)").n(), 2);
    EXPECT_EQ(ev("AScan(a, \"abc\")").n(), 0);
    EXPECT_EQ(ev("AScan(a, {1})").n(), 0);
    EXPECT_EQ(ev("AScan(a, {|x| ValType(x) == \"A\"})").n(), 4);
    EXPECT_EQ(ev("AScan(a, \"HELLO\", 2)").n(), 0);
    EXPECT_EQ(ev("AScan(a, \"ab\", 1, 2)").n(), 0);
    EXPECT_EQ(ev("AScan(a, \"ab\", 2, 2)").n(), 3);
    settings().exact = true;
    EXPECT_EQ(ev("AScan(a, \"\")").n(), 0);

    ev("s := 0, AEval({1, 2, 3}, {|x, i| s += x * i})");
    EXPECT_EQ(ev("s").n(), 14);

    ev("src := {1, 2, 3}, dst := {9, 9}, ACopy(src, dst, 2)");
    EXPECT_TRUE(ev("dst[1] == 2 .AND. dst[2] == 3 .AND. Len(dst) == 2").l());
    ev("dst := {9, 9, 9}, ACopy(src, dst, 1, 1, 3)");
    EXPECT_TRUE(ev("dst[1] == 9 .AND. dst[3] == 1").l());

    ev("n := {1, {2}}, c := AClone(n), c[2][1] := 5");
    EXPECT_EQ(ev("n[2][1]").n(), 2);
    ev("c := {n[2]}, ACopy({n[2]}, c), c[1][1] := 7");
    EXPECT_EQ(ev("n[2][1]").n(), 7);  // ACopy keeps nested arrays shared
}

TEST_F(Arrays, EvalPassesArgumentsAndReferences) {
    EXPECT_EQ(ev("Eval({|a, b| a + b, a * b}, 2, 3)").n(), 6);
    EXPECT_TRUE(ev("Eval({|a, b| b}, 1)").isNil());
    EXPECT_EQ(ev("Eval({|a| a}, 1, 2, 3)").n(), 1);
    ev("x := 1, Eval({|p| p := 5}, @x)");
    EXPECT_EQ(ev("x").n(), 5);
    ev("Eval({|p| p := 7}, x)");
    EXPECT_EQ(ev("x").n(), 5);
}

}  // namespace
}  // namespace zev::test

// Names, work areas, macros, references and objects: how the evaluator reaches fields and
// variables.
#include <cstdint>

#include "platform/rt/functions.h"
#include "macro_test.h"

namespace zev::test {
namespace {

class Names : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        setTableHooks(&areas);
    }
    FakeAreas areas;
};

TEST_F(Names, BareNameIsAFieldOfTheCurrentAreaBeforeAVariable) {
    ev("name := \"variable\"");
    EXPECT_EQ(ev("name").str(), "Meier     ");
    EXPECT_EQ(ev("M->name").str(), "variable");
    EXPECT_EQ(ev("MEMVAR->name").str(), "variable");
    areas.current = 2;
    EXPECT_EQ(ev("name").str(), "vorna");
    areas.current = 3;  // nothing open there
    EXPECT_EQ(ev("name").str(), "variable");
}

TEST_F(Names, AssignmentToABareNameNeverWritesAField) {
    ev("name := \"neu\"");
    EXPECT_EQ(areas.field(1, "NAME").str(), "Meier     ");
    EXPECT_EQ(ev("M->name").str(), "neu");
    ev("FIELD->name := \"Schulz\"");
    EXPECT_EQ(areas.field(1, "NAME").str(), "Schulz");
    ev("_FIELD->auftrnr := 12");
    EXPECT_EQ(areas.field(1, "AUFTRNR").n(), 12);
    EXPECT_EQ(areas.field(1, "AUFTRNR").width(), 6);
}

TEST_F(Names, AliasForms) {
    ev("nA := 2, cB := \"sv\", cF := \"field_pos\"");
    expectShown({
        {"sv->name", "vorna"},
        {"SV->NAME + best->name", "vornaMeier     "},
        {"(2)->name", "vorna"},
        {"(nA)->field_pos", "  3"},
        {"(\"sv\")->name", "vorna"},
        {"sv->(name + \"!\")", "vorna!"},
        {"(&cB)->(&cF)", "  3"},
        {"(nA)->&cF", "  3"},
        {"best->(Str(auftrnr, 6, 0)) + sv->(name)", "  4711vorna"},
    });
    EXPECT_EQ(areas.current, 1);  // every alias reselects the area that was current
    ev("sv->field_pos := 9");
    EXPECT_EQ(areas.field(2, "FIELD_POS").n(), 9);
    ev("(nA)->name := \"x\"");
    EXPECT_EQ(areas.field(2, "NAME").str(), "x");
    EXPECT_EQ(areas.current, 1);
}

TEST_F(Names, AliasExpressionReselectsAlsoOnError) {
    EXPECT_EQ(errorOf("sv->(1 + \"a\")").subCode, 1081);
    EXPECT_EQ(areas.current, 1);
}

TEST_F(Names, UnknownAliasFieldAndVariable) {
    ErrorInfo e = errorOf("xx->name");
    EXPECT_EQ(e.subCode, 1002);
    EXPECT_EQ(e.genCode, EG_NOALIAS);
    e = errorOf("sv->nosuch");
    EXPECT_EQ(e.subCode, 1003);
    EXPECT_NE(e.text().find("NOSUCH"), std::string::npos);
    e = errorOf("cUnbekannt + 1");
    EXPECT_EQ(e.genCode, EG_NOVAR);
    EXPECT_EQ(e.description, "Variable existiert nicht");
    EXPECT_NE(e.text().find("cUnbekannt"), std::string::npos);
    EXPECT_EQ(errorOf("FIELD->cUnbekannt").subCode, 1003);
    EXPECT_EQ(errorOf("M->auftrnr").subCode, 1003);
}

TEST_F(Names, MacroForms) {
    ev("cName := \"auftrnr\", cPre := \"BE\", cExpr := \"1 + 2\", cAli := \"SV\"");
    EXPECT_EQ(ev("&cName").n(), 4711);
    EXPECT_EQ(ev("&cExpr * 2").n(), 6);
    EXPECT_EQ(ev("&(\"auf\" + \"trnr\")").n(), 4711);
    ev("BETRAGX := 5");
    EXPECT_EQ(ev("&cPre.TRAG").n(), 101.127);   // identifier BETRAG, a field
    EXPECT_EQ(ev("&cPre.TRAGX").n(), 5);        // identifier BETRAGX, a variable
    EXPECT_EQ(ev("&cAli.->name").str(), "vorna");
    EXPECT_EQ(errorOf("(n := 1, &n)").subCode, 1065);
    ev("cProc := \"Upper\"");
    EXPECT_EQ(ev("&cProc(\"ab\")").str(), "AB");
    ev("cProc := \"Fehlt\"");
    EXPECT_EQ(errorOf("&cProc(1)").genCode, EG_NOFUNC);
}

TEST_F(Names, MacroAssignmentTargets) {
    PrivateFrame frame;
    ev("cName := \"nS1\"");
    ev("&cName := 5");
    EXPECT_EQ(vars::get("nS1").n(), 5);
    ev("&(\"aS\" + \"1\") := {1}");
    EXPECT_TRUE(vars::get("aS1").isArray());
    ev("cF := \"sv->name\", &cF := \"mac\"");
    EXPECT_EQ(areas.field(2, "NAME").str(), "mac");
    ev("&cName += 1");
    EXPECT_EQ(vars::get("nS1").n(), 6);
}

TEST_F(Names, AssignByTextWritesTheNamedFieldOrVariable) {
    macro::assign("name", Value("Feld"));
    EXPECT_EQ(areas.field(1, "NAME").str(), "Feld");
    macro::assign("sv->name", Value("Ali"));
    EXPECT_EQ(areas.field(2, "NAME").str(), "Ali");
    macro::assign("cNeu", Value(1));
    EXPECT_EQ(vars::get("cNeu").n(), 1);
    EXPECT_THROW(macro::assign("1 + 1", Value(1)), RtError);
}

TEST_F(Names, ReferencesWriteTheCallersVariable) {
    Functions::add("TestSetArg", [](Args& a) {
        a.set(0, Value("gesetzt"));
        return Value(a.raw(0).isRef());
    });
    PrivateFrame outer;
    ev("cV := \"alt\"");
    EXPECT_TRUE(ev("TestSetArg(@cV)").l());
    EXPECT_EQ(ev("cV").str(), "gesetzt");
    EXPECT_FALSE(ev("TestSetArg(cV)").l());
    {
        PrivateFrame inner;
        ev("TestSetArg(@cNeu)");  // created in the newest frame
        EXPECT_EQ(vars::get("cNeu").str(), "gesetzt");
    }
    EXPECT_FALSE(vars::exists("cNeu"));
    ev("TestSetArg(@M->cV2)");
    EXPECT_EQ(vars::get("cV2").str(), "gesetzt");
    EXPECT_EQ(ev("Eval({|p| TestSetArg(@p), p}, 1)").str(), "gesetzt");
}

// Appending to a variable's text leaves every other holder of the text as it was, and reads
// the operand as the sum does: a bare name that is a field gives the field, a right operand
// that changes the variable does not change what is added to.
TEST_F(Names, AppendingToAVariableKeepsTheClassicRules) {
    const char* setup = "s := Replicate('x', 300), name := Replicate('v', 300)";
    const struct Case {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"t := s, s := s + 'y', Str(Len(t)) + Str(Len(s))", "       300       301"},
        {"t := s, s += 'y', Str(Len(t)) + Str(Len(s))", "       300       301"},
        {"a := {s}, s := s + 'y', Str(Len(a[1])) + Str(Len(s))", "       300       301"},
        {"x := (s := s + 'y'), s := s + 'z', Right(x, 2) + Right(s, 2)", "xyyz"},
        {"s := s + s, Str(Len(s)) + Right(s, 1)", "       600x"},
        {"s := s + Eval({|| s := 'q', 'y'}), Str(Len(s)) + Left(s, 1) + Right(s, 1)", "       301xy"},
        {"s := s + Eval({|| s += 'q', 'y'}), Str(Len(s)) + Right(s, 2)", "       301xy"},
        {"s += Eval({|| s := 'q', 'y'}), Str(Len(s)) + Right(s, 2)", "       301xy"},
        {"Eval({|p| p := p + 'y', p += 'z'}, s), Len(s)", "       300"},
        {"Eval({|p| p := p + 'y', p += 'z'}, @s), Right(s, 3)", "xyz"},
        {"M->s := M->s + 'y', Right(s, 2)", "xy"},
        {"name := name + 'y', M->name", "Meier     y"},
        {"name += 'y', Right(M->name, 2)", "vy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        ev(setup);
        EXPECT_EQ(macro::displayText(ev(c.expr)), c.expected);
    }
    EXPECT_EQ(areas.field(1, "NAME").str(), "Meier     ");
    ev(setup);
    const ErrorInfo e = errorOf("s := s + 1");
    EXPECT_EQ(e.subCode, 1081);
    EXPECT_EQ(e.expression, "s + 1");
    EXPECT_EQ(ev("n := 1, n := n + 2").n(), 3);
}

// An append to a variable's own text extends it where it is: over 100 appends of ten bytes to
// a text of 1,000 it moves only when its room is used up, where a copy at every append would
// move it each time. A variable by each way of naming it, appended to by either form.
TEST_F(Names, AppendingToAVariablesOwnTextExtendsItWhereItIs) {
    Functions::add("TestTextAt", [](Args& a) { return Value(double(reinterpret_cast<uintptr_t>(a[0].str().data()))); });
    const auto movesOf = [](const std::string& v, const std::string& append) {
        return "n := 0, at := TestTextAt(" + v + "), AEval(Array(100), {|| " + append + ", n += IIF(TestTextAt(" +
               v + ") == at, 0, 1), at := TestTextAt(" + v + ")}), n";
    };
    for (const char* form : {"V := V + '0123456789'", "V += '0123456789'"}) {
        const auto loop = [&](const std::string& v) {
            std::string append = form;
            for (size_t at; (at = append.find('V')) != std::string::npos;) append.replace(at, 1, v);
            return movesOf(v, append);
        };
        const struct Case {
            const char* kind;
            std::string expr;
        } cases[] = {
            {"variable", loop("s")},
            {"M->", loop("M->s")},
            {"block parameter", "Eval({|p| " + loop("p") + "}, s)"},
            {"parameter by reference", "Eval({|p| " + loop("p") + "}, @s)"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form) + ", " + c.kind);
            ev("s := Replicate('x', 1000)");
            EXPECT_LE(ev(c.expr).n(), 3);
        }
        EXPECT_EQ(ev("Len(s)").n(), 2000) << "the reference appended to the caller's variable";
        EXPECT_EQ(ev("Right(s, 10)").str(), "0123456789");
    }
}

TEST_F(Names, MemoFieldsAnswerM) {
    EXPECT_EQ(ev("ValType(notes)").str(), "M");
    EXPECT_EQ(ev("ValType(best->notes)").str(), "M");
    EXPECT_EQ(ev("(x := notes, ValType(x))").str(), "C");
    EXPECT_EQ(ev("ValType(name)").str(), "C");
}

// A small class for o:member, o:method() and o:member := x.
class Counter : public Object {
public:
    static const ClassDesc& desc() {
        static ClassDesc d = [] {
            ClassDesc c("Counter");
            c.var("count", &Counter::count).var("aData", &Counter::aData).method("bump", &Counter::bump);
            return c;
        }();
        return d;
    }
    const ClassDesc& classDesc() const override { return desc(); }
    Value bump(Args& a) {
        count = Value(count.n() + (a.passed(0) ? a[0].n() : 1));
        return count;
    }
    Value count = Value(0);
    Value aData = Value::array({Value(1), Value(2)});
};

TEST_F(Names, ObjectMessages) {
    registerClass("TestCounter", [](Args&) { return ObjectPtr(std::make_shared<Counter>()); });
    ev("o := TestCounter():new()");
    EXPECT_EQ(ev("o:bump()").n(), 1);
    EXPECT_EQ(ev("o:BUMP(5)").n(), 6);
    EXPECT_EQ(ev("o:count := 10").n(), 10);
    EXPECT_EQ(ev("o:Count").n(), 10);
    ev("o:count += 1, o:count++");
    EXPECT_EQ(ev("o:count").n(), 12);
    ev("o:aData[2] := \"x\"");
    EXPECT_EQ(ev("o:aData[2]").str(), "x");
    EXPECT_TRUE(ev("IsMemberVar(o, \"adata\") .AND. !IsMemberVar(o, \"bump\")").l());
    EXPECT_TRUE(ev("IsMethod(o, \"Bump\") .AND. IsDerivedFrom(o, \"counter\")").l());
    EXPECT_EQ(errorOf("o:nothing").genCode, EG_NOVARMETHOD);
    EXPECT_EQ(errorOf("(n := 1, n:count)").subCode, 1004);
    EXPECT_EQ(macro::displayText(ev("o")), "Counter");
}

}  // namespace
}  // namespace zev::test

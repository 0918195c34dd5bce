// Work areas: navigation at the edges (empty, all deleted, filtered) in natural and index
// order, the phantom record, seek and soft seek, fields through the evaluator, opening.
#include <gtest/gtest.h>

#include <functional>

#include "engine_fixture.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

using test::EngineTest;
using namespace zev::literals;

Value n(double v) { return Value(v); }

// Records 1..5 with keys "E","D","C","B","A" so index order is the reverse of natural order.
class Navigation : public EngineTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        makeTable("nav", {{"K", 'C', 3, 0}, {"N", 'N', 4, 0}},
                  {{Value("E"), n(1)}, {Value("D"), n(2)}, {Value("C"), n(3)}, {Value("B"), n(4)}, {Value("A"), n(5)}});
        ws().use(false, "nav");
        if (indexed()) area().createIndex("navk", "k");
        area().goTop();
    }
    bool indexed() const { return GetParam(); }
    // Record numbers in visiting order for the natural/indexed case.
    uint32_t first() const { return indexed() ? 5 : 1; }
    uint32_t last() const { return indexed() ? 1 : 5; }
    uint32_t second() const { return indexed() ? 4 : 2; }
    void expectAt(uint32_t recno, bool eof, bool bof) {
        EXPECT_EQ(area().recNo(), recno);
        EXPECT_EQ(area().eof(), eof);
        EXPECT_EQ(area().bof(), bof);
    }
};

TEST_P(Navigation, MovesStopAtBothEnds) {
    expectAt(first(), false, false);
    area().skip(-1);
    expectAt(first(), false, true);
    area().skip(2);
    expectAt(indexed() ? 3u : 3u, false, false);
    area().skip(10);
    expectAt(6, true, false);
    area().skip(1);
    expectAt(6, true, false);
    area().skip(-1);
    expectAt(last(), false, false);
    area().goTo(0);
    expectAt(6, true, true);
    area().goTo(3);
    expectAt(3, false, false);
    area().goBottom();
    expectAt(last(), false, false);
}

TEST_P(Navigation, DeletedAndFilteredRecordsAreSteppedOver) {
    settings().deleted = true;
    area().goTo(first());
    area().deleteRecord();
    EXPECT_EQ(area().recNo(), first()) << "stays current until the pointer moves";
    area().goTop();
    expectAt(second(), false, false);
    area().setFilter(macro::compileBlock("n <> 3"), "n <> 3");
    area().skip(1);
    expectAt(indexed() ? 2u : 4u, false, false);
    area().goTo(3);
    expectAt(3, false, false);  // goto ignores filter and deletion
    area().skip(0);
    expectAt(3, false, false);
    area().setFilter(macro::compileBlock("n > 99"), "");
    area().goTop();
    expectAt(6, true, true);
    area().skip(-1);
    EXPECT_TRUE(area().bof());
    EXPECT_EQ(area().recNo(), 6u);
    area().clearFilter();
    settings().deleted = false;
    area().goTop();
    expectAt(first(), false, false);
}

INSTANTIATE_TEST_SUITE_P(Orders, Navigation, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Indexed" : "Natural"; });

TEST_F(EngineTest, EmptyTableSitsOnThePhantomRecord) {
    makeTable("leer", {{"NAME", 'C', 5, 0}, {"BETRAG", 'N', 8, 2}, {"DATUM", 'D', 8, 0}, {"OK", 'L', 1, 0},
                       {"NOTIZ", 'M', 10, 0}});
    ws().use(false, "leer");
    area().createIndex("leer", "name");
    EXPECT_TRUE(area().eof());
    EXPECT_TRUE(area().bof());
    EXPECT_EQ(area().recNo(), 1u);
    EXPECT_EQ(area().lastRec(), 0u);
    area().skip(-1);
    EXPECT_EQ(area().recNo(), 1u);
    EXPECT_TRUE(area().bof());
    EXPECT_FALSE(area().eof());
    EXPECT_FALSE(area().seek(Value("X"), true));
    EXPECT_TRUE(area().eof());
    // The phantom record reads blank values and takes no writes.
    EXPECT_EQ(ev("name").str(), "     ");
    Value b = ev("betrag");
    EXPECT_EQ(b.n(), 0);
    EXPECT_EQ(b.width(), 8);
    EXPECT_EQ(b.dec(), 2);
    EXPECT_EQ(ev("datum").d(), 0);
    EXPECT_FALSE(ev("ok").l());
    EXPECT_EQ(ev("notiz").str(), "");
    ev("FieldPut(1, 'x')");
    EXPECT_EQ(area().lastRec(), 0u);
    EXPECT_EQ(ev("DbSkipper(1)").n(), 0);
}

class SeekTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        makeTable("s", {{"NAME", 'C', 10, 0}, {"NR", 'N', 8, 2}, {"TAG", 'D', 8, 0}},
                  {{Value("SMITH"), n(5), Value::date(makeDate(2024, 3, 1))},
                   {Value("JONES"), n(-12.5), Value::date(makeDate(1999, 12, 31))},
                   {Value("SMITHERS"), n(0), Value::date(0)},
                   {Value("MÜLLER"_cp), n(1234.5), Value::date(makeDate(2024, 3, 1))},
                   {Value("SMITH"), n(-1), Value::date(makeDate(2001, 1, 1))}});
        ws().use(false, "s");
    }
};

TEST_F(SeekTest, CharacterKeysMatchAsPrefixAndSoftSeekFindsTheNextHigher) {
    area().createIndex("sname", "name");
    EXPECT_TRUE(area().seek(Value("SMITH"), false));
    EXPECT_EQ(area().recNo(), 1u) << "first of the equal keys";
    EXPECT_TRUE(area().seek(Value("SMI"), false));
    EXPECT_EQ(area().recNo(), 1u);
    EXPECT_TRUE(area().seek(Value("JONES "), false));
    EXPECT_EQ(area().recNo(), 2u);
    EXPECT_FALSE(area().seek(Value("JONESX"), false)) << "trailing characters count";
    EXPECT_FALSE(area().found());
    EXPECT_TRUE(area().eof());
    EXPECT_FALSE(area().seek(Value("N"), true));
    EXPECT_EQ(area().recNo(), 1u) << "soft: next higher key";
    EXPECT_FALSE(area().eof());
    EXPECT_FALSE(area().seek(Value("ZZ"), true));
    EXPECT_TRUE(area().eof());
    EXPECT_TRUE(area().seek(Value("SMITH"), false, true));
    EXPECT_EQ(area().recNo(), 3u) << "last key that begins with the value";
    EXPECT_TRUE(area().seek(Value("SMITH "), false, true));
    EXPECT_EQ(area().recNo(), 5u) << "last of the equal keys";
    settings().deleted = true;
    area().goTo(1);
    area().deleteRecord();
    EXPECT_TRUE(area().seek(Value("SMITH"), false));
    EXPECT_EQ(area().recNo(), 5u) << "a hidden record is passed over";
    settings().softSeek = true;
    EXPECT_FALSE(ev("DbSeek('N')").l());
    EXPECT_EQ(area().recNo(), 5u) << "SET SOFTSEEK is the default of DbSeek";
    EXPECT_FALSE(ev("DbSeek('N', .F.)").l());
    EXPECT_TRUE(area().eof());
}

TEST_F(SeekTest, NumericAndDateKeysCompareByValue) {
    area().createIndex("snr", "nr");
    area().goTop();
    std::vector<uint32_t> order;
    for (; !area().eof(); area().skip(1)) order.push_back(area().recNo());
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 5, 3, 1, 4}));
    EXPECT_TRUE(area().seek(n(-1), false));
    EXPECT_EQ(area().recNo(), 5u);
    EXPECT_FALSE(area().seek(n(-2), true));
    EXPECT_EQ(area().recNo(), 5u);
    area().createIndex("stag", "tag");
    EXPECT_TRUE(area().seek(Value::date(makeDate(2024, 3, 1)), false));
    EXPECT_EQ(area().recNo(), 1u);
    area().goTop();
    EXPECT_EQ(area().recNo(), 3u) << "the empty date sorts first";
    EXPECT_THROW(area().seek(Value("2024"), false), RtError) << "wrong key type";
    area().setOrder(0);
    try {
        area().seek(n(1), false);
        FAIL();
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().subCode, 1201);
    }
}

TEST_F(EngineTest, KeyExpressionsOfTheMainTables) {
    makeTable("auftr", {{"AUFTRNR", 'N', 6, 0}, {"KENNZ", 'C', 1, 0}, {"ZEILE", 'C', 2, 0}, {"RN", 'C', 1, 0}},
              {{n(5), Value("2"), Value(" 1"), Value("0")},
               {n(5), Value("1"), Value(" 2"), Value("1")},
               {n(12), Value("1"), Value(" 1"), Value("0")},
               {n(5), Value("1"), Value(" 1"), Value("3")}});
    ws().use(false, "auftr");
    area().createIndex("xaufauf", "str(auftrnr,6,0) + kennz + zeile");
    std::vector<uint32_t> order;
    for (area().goTop(); !area().eof(); area().skip(1)) order.push_back(area().recNo());
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 2, 1, 3}));
    EXPECT_TRUE(area().seek(Value("     5"), false));
    EXPECT_EQ(area().recNo(), 4u);

    makeTable("term", {{"DATUM", 'D', 8, 0}, {"TX", 'C', 20, 0}},
              {{Value::date(makeDate(2024, 2, 1)), Value("b")}, {Value::date(makeDate(2023, 12, 24)), Value("a")}});
    setDateFormat("dd.mm.yyyy");
    ws().use(false, "Term");
    area().createIndex("xterm", "dtoc(datum)");
    EXPECT_TRUE(area().seek(Value("24.12.2023"), false)) << "keys in the date format in force";
    EXPECT_EQ(area().recNo(), 2u);
    EXPECT_EQ(area().orderKey(1), "DTOC(DATUM)");
}

TEST_F(EngineTest, UpperKeysHoldUmlautsAsTheyAreSought) {
    makeTable("best", {{"NAME", 'C', 10, 0}}, {{Value("märz"_cp)}, {Value("Meier")}, {Value("Märchen"_cp)}});
    ws().use(false, "best");
    area().createIndex("xname", "Upper( name )");
    EXPECT_TRUE(area().seek(ev("Upper('mär')"_cp), false));
    EXPECT_EQ(area().recNo(), 3u) << "MÄRCHEN before MÄRZ, both after MEIER";
    area().skip(1);
    EXPECT_EQ(area().recNo(), 1u);
}

TEST_F(EngineTest, FieldsThroughTheEvaluator) {
    makeTable("best", {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 8, 2}, {"NOTIZ", 'M', 10, 0}},
              {{Value("Eins"), n(1.5), Value("erste\r\nNotiz")}});
    makeTable("vv", {{"NAME", 'C', 10, 0}}, {{Value("Zwei")}});
    ws().use(false, "best");
    ws().select(2);
    ws().use(false, "vv");
    EXPECT_EQ(ev("name").str(), "Zwei      ") << "bare names are fields of the current area";
    EXPECT_EQ(ev("best->name").str(), "Eins      ");
    EXPECT_EQ(ev("Select()").n(), 2);
    ev("best->betrag := 2.25");
    EXPECT_EQ(ev("Select()").n(), 2) << "alias->field selects back";
    EXPECT_EQ(ev("(1)->(RecNo())").n(), 1);
    EXPECT_EQ(ev("(1)->(Alias())").str(), "BEST");
    EXPECT_EQ(ev("best->(FieldGet(2))").n(), 2.25);
    EXPECT_EQ(ev("best->notiz").str(), "erste\r\nNotiz");
    ws().select(1);
    EXPECT_EQ(ev("FCount()").n(), 3);
    EXPECT_EQ(ev("FieldPos('betrag')").n(), 2);
    EXPECT_EQ(ev("FieldPos('fehlt')").n(), 0);
    EXPECT_EQ(ev("FieldName(3)").str(), "NOTIZ");
    EXPECT_EQ(ev("FieldName(4)").str(), "");
    EXPECT_TRUE(ev("FieldGet(9)").isNil());
    vars::assign("cFeld", Value("name"));
    ev("FieldPut(FieldPos(cFeld), 'Neu')");
    EXPECT_EQ(ev("&cFeld").str(), "Neu       ") << "a field named by a variable";
    ev("FIELD->notiz := Replicate('x', 1000)");
    EXPECT_EQ(ev("Len(notiz)").n(), 1000);
    EXPECT_EQ(macro::typeOf("notiz"), "M");
    EXPECT_THROW(ev("best->betrag := 'Text'"), RtError) << "wrong type";
    try {
        ev("best->betrag := 123456789");
        FAIL();
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().subCode, 1021);
    }
    EXPECT_EQ(ev("FieldType(2)").str(), "N");
    EXPECT_EQ(ev("Alias(2)").str(), "VV");
    EXPECT_EQ(ev("Alias(7)").str(), "");
}

// One compiled expression evaluated again and again (an index key, a browse column) must
// find its names anew whenever another table is current: another area, another table
// opened in the same area with the field elsewhere, or no field of that name at all.
TEST_F(EngineTest, ACompiledNameFollowsTheCurrentTable) {
    makeTable("a1", {{"NAME", 'C', 4, 0}, {"NR", 'N', 3, 0}}, {{Value("eins"), n(1)}});
    makeTable("a2", {{"NR", 'N', 3, 0}, {"X", 'C', 1, 0}, {"NAME", 'C', 4, 0}}, {{n(2), Value("x"), Value("zwei")}});
    makeTable("a3", {{"NR", 'N', 3, 0}}, {{n(3)}});
    makeTable("a4", {{"X", 'C', 1, 0}, {"NR", 'N', 3, 0}, {"NAME", 'C', 4, 0}}, {{Value("x"), n(4), Value("vier")}});
    vars::assign("NAME", Value("variable"));
    macro::ExprPtr e = macro::compile("name + Str(nr, 1)");
    ws().use(false, "a1");
    ws().select(2);
    ws().use(false, "a2");
    struct Step {
        std::function<void()> change;
        const char* expected;
    };
    const std::vector<Step> steps = {
        {[] {}, "zwei2"},
        {[] { ws().select(1); }, "eins1"},
        {[] { ws().select(2); }, "zwei2"},
        {[] { ws().use(false, "a4"); }, "vier4"},  // same area, another table
        {[] { ws().use(false, "a3"); }, "variable3"},  // no field NAME: the variable
        {[] { ws().use(false, "a2"); }, "zwei2"},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].change();
        EXPECT_EQ(macro::eval(e).str(), steps[i].expected) << "step " << i;
    }
    area().close();
    EXPECT_THROW(macro::eval(e), RtError) << "no table and no variable NR";
}

TEST_F(EngineTest, OpeningFollowsTheRules) {
    makeTable("Drubef", {{"A", 'C', 1, 0}}, {{Value("x")}});
    try {
        ws().use(false, "fehlt");
        FAIL();
    } catch (const RtError& e) {
        EXPECT_NE(e.info().fileName.find("fehlt.dbf"), std::string::npos);
    }
    EXPECT_TRUE(ws().use(false, "drubef", "", true));
    EXPECT_EQ(area().alias(), "DRUBEF");
    ws().select(2);
    EXPECT_THROW(ws().use(false, "DRUBEF", "", true), RtError) << "alias in use";
    EXPECT_TRUE(ws().use(false, "drubef", "zwei", true)) << "own alias, shared";
    EXPECT_TRUE(ev("Used()").l());
    ws().select(3);
    settings().exclusive = false;
    EXPECT_TRUE(ws().use(false, "drubef", "drei"));
    EXPECT_TRUE(area().shared());
    ws().select(4);
    EXPECT_FALSE(ws().use(false, "drubef", "vier", false)) << "exclusive while shared opens exist";
    EXPECT_TRUE(ws().netErr());
    EXPECT_FALSE(area().used());
    EXPECT_FALSE(ev("Used()").l());
    EXPECT_TRUE(area().eof());
    EXPECT_EQ(ev("RecNo()").n(), 0);
    EXPECT_THROW(ev("DbSkip(1)"), RtError) << "work area not in use";
    ev("DbUseArea(.T., , 'drubef', 'funf', .T.)");
    EXPECT_EQ(ws().currentArea(), 4) << "the lowest free area";
    EXPECT_FALSE(ws().netErr());
    EXPECT_EQ(ev("Select('zwei')").n(), 2);
    EXPECT_EQ(ev("Select('nix')").n(), 0);
    EXPECT_EQ(ws().currentArea(), 4);
    ev("DbSelectArea('drei')");
    EXPECT_EQ(ws().currentArea(), 3);
    ev("DbSelectArea(0)");
    EXPECT_EQ(ws().currentArea(), 5);
}

TEST_F(EngineTest, RelativePositionAndBrowseSkipper) {
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 101; ++i) rows.push_back({n(i)});
    makeTable("p", {{"N", 'N', 4, 0}}, rows);
    ws().use(false, "p");
    EXPECT_EQ(area().position(), 0);
    area().goTo(51);
    EXPECT_NEAR(area().position(), 50, 0.01);
    area().goPosition(25);
    EXPECT_EQ(area().recNo(), 26u);
    area().createIndex("pn", "-n");
    area().goPosition(0);
    EXPECT_EQ(area().recNo(), 101u);
    area().goPosition(100);
    EXPECT_EQ(area().recNo(), 1u);
    area().goPosition(50);
    EXPECT_NEAR(static_cast<double>(area().recNo()), 51, 3);
    EXPECT_NEAR(area().position(), 50, 3);
    // Skipper: never onto the phantom record, answers the records moved.
    settings().deleted = true;
    area().goTo(1);
    area().deleteRecord();
    area().goBottom();
    EXPECT_EQ(area().recNo(), 2u);
    EXPECT_EQ(ev("DbSkipper(5)").n(), 0);
    EXPECT_FALSE(area().eof());
    EXPECT_EQ(ev("DbSkipper(-3)").n(), -3);
    EXPECT_EQ(area().recNo(), 5u);
    area().goTop();
    EXPECT_EQ(ev("DbSkipper(-2)").n(), 0);
    EXPECT_EQ(area().recNo(), 101u);
    EXPECT_EQ(ev("DbSkipper(0)").n(), 0);
}

TEST_F(EngineTest, LocateAndEvaluationFollowTheScope) {
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 10; ++i) rows.push_back({n(i), Value(i % 2 ? "ungerade" : "gerade")});
    makeTable("l", {{"N", 'N', 3, 0}, {"T", 'C', 10, 0}}, rows);
    ws().use(false, "l");
    EXPECT_TRUE(ev("__DbLocate({|| Left(t, 1) == 'g'})").l());
    EXPECT_EQ(area().recNo(), 2u);
    EXPECT_TRUE(ev("__DbContinue()").l());
    EXPECT_EQ(area().recNo(), 4u);
    EXPECT_FALSE(ev("__DbLocate({|| n > 50})").l());
    EXPECT_TRUE(area().eof());
    vars::assign("nSum", n(0));
    ev("DbEval({|| nSum := nSum + n})");
    EXPECT_EQ(vars::get("nSum").n(), 55);
    area().goTo(3);
    vars::assign("nSum", n(0));
    ev("DbEval({|| nSum := nSum + n}, {|| n % 2 == 1}, , 4)");
    EXPECT_EQ(vars::get("nSum").n(), 3 + 5) << "NEXT 4 from record 3, FOR odd";
    vars::assign("nSum", n(0));
    ev("DbEval({|| nSum := nSum + n}, , {|| n < 4}, , , .T.)");
    EXPECT_EQ(vars::get("nSum").n(), 0) << "REST starts at the current record (7, where NEXT 4 ended)";
    area().goTop();
    ev("DbEval({|| nSum := nSum + n}, , {|| n < 4}, , , .T.)");
    EXPECT_EQ(vars::get("nSum").n(), 6);
    EXPECT_EQ(area().recNo(), 4u) << "stops where WHILE failed";
    vars::assign("nSum", n(0));
    ev("DbEval({|| nSum := nSum + n}, , , , 7)");
    EXPECT_EQ(vars::get("nSum").n(), 7);
}

TEST_F(EngineTest, GatherWritesValuesInFieldOrder) {
    makeTable("g", {{"A", 'C', 3, 0}, {"B", 'N', 3, 0}, {"C", 'L', 1, 0}}, {{Value("x"), n(1), Value(false)}});
    ws().use(false, "g");
    ev("Gather({'neu', 42, .T., 'zuviel'})");
    EXPECT_EQ(ev("a").str(), "neu");
    EXPECT_EQ(ev("b").n(), 42);
    EXPECT_TRUE(ev("c").l());
}

}  // namespace
}  // namespace zev::rdd

// The GET edit object: picture rules, cursor and editing messages, conversion back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/settings.h"
#include "platform/rt/block.h"
#include "platform/xbp/get.h"

using namespace zev;
using namespace zev::xbp;

namespace {

// A variable with its set/get block, as a data link hands it to the edit object.
struct Var {
    std::shared_ptr<Value> cell;
    Value block;
    explicit Var(Value v) : cell(std::make_shared<Value>(std::move(v))) {
        auto c = cell;
        block = makeBlock([c](Args& a) {
            if (a.count() > 0) *c = a[0];
            return *c;
        });
    }
};

// Runs a key script: plain characters are typed (overstrike, or insert after {INS}),
// {H} home, {E} end, {L} left, {R} right, {WL}/{WR} word moves, {D} toDecPos,
// {BS} backSpace, {DEL} delete, {CBS} delWordLeft, {CT} delWordRight, {CY} delEnd.
void play(Get& g, const std::string& keys) {
    bool ins = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            ins ? g.insert(keys[i]) : g.overStrike(keys[i]);
            continue;
        }
        const std::size_t close = keys.find('}', i);
        const std::string k = keys.substr(i + 1, close - i - 1);
        i = close;
        if (k == "INS") ins = !ins;
        else if (k == "H") g.home();
        else if (k == "E") g.end();
        else if (k == "L") g.left();
        else if (k == "R") g.right();
        else if (k == "WL") g.wordLeft();
        else if (k == "WR") g.wordRight();
        else if (k == "D") g.toDecPos();
        else if (k == "BS") g.backSpace();
        else if (k == "DEL") g.del();
        else if (k == "CBS") g.delWordLeft();
        else if (k == "CT") g.delWordRight();
        else if (k == "CY") g.delEnd();
        else ADD_FAILURE() << "unknown key token " << k;
    }
}

std::string show(const Value& v) {
    switch (v.valType()) {
        case 'C': return "\"" + v.str() + "\"";
        case 'N': return std::to_string(v.n());
        case 'D': return "D" + dtos(v.d());
        case 'L': return v.l() ? ".T." : ".F.";
        default: return "NIL";
    }
}

class GetTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        setDateFormat("dd.mm.yyyy");
    }
    void TearDown() override { resetSettings(); }
};

struct EditCase {
    const char* what;
    Value initial;
    const char* picture;  // nullptr: none
    const char* keys;
    const char* buffer;   // after the keys
    int pos;
    Value assigned;       // the variable after assign()
};

void runCase(const EditCase& c) {
    SCOPED_TRACE(c.what);
    Var var(c.initial);
    auto g = Get::make(var.block, "x", c.picture ? Value(c.picture) : Value());
    g->setFocus();
    play(*g, c.keys);
    EXPECT_EQ(g->buffer(), c.buffer);
    EXPECT_EQ(g->pos(), c.pos);
    g->assign();
    EXPECT_TRUE(var.cell->exactEquals(c.assigned) ||
                (var.cell->isNum() && c.assigned.isNum() && var.cell->n() == c.assigned.n()))
        << "got " << show(*var.cell) << ", want " << show(c.assigned);
}

}  // namespace

// ---- the worked example: left-to-right entry of a number ------------------------------

TEST_F(GetTest, WorkedNumericExampleStepByStep) {
    Var var(Value::num(0, 7, 2));
    auto g = Get::make(var.block, "n", Value("9999.99"));
    g->setFocus();
    struct Step {
        const char* key;
        const char* buffer;
        int pos;
    } steps[] = {
        {"", "   0.00", 1}, {"1", "1   .  ", 2}, {"2", "12  .  ", 3}, {".", "  12.00", 6}, {"5", "  12.50", 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        play(*g, s.key);
        EXPECT_EQ(g->buffer(), s.buffer);
        EXPECT_EQ(g->pos(), s.pos);
    }
    EXPECT_TRUE(g->changed());
    g->assign();
    EXPECT_DOUBLE_EQ(var.cell->n(), 12.5);
    EXPECT_EQ(var.cell->dec(), 2);
}

TEST_F(GetTest, NumericBuffers) {
    const EditCase cases[] = {
        {"digits flow across the point", Value::num(0, 7, 2), "9999.99", "12345", "1234.5 ", 7, Value(1234.5)},
        {"typing the last position stays there", Value::num(0, 7, 2), "9999.99", "123456", "1234.56", 7,
         Value(1234.56)},
        {"point as first key starts at zero", Value(7), "9999.99", ".5", "   0.50", 7, Value(0.5)},
        {"a move disarms the clear", Value(42), "999", "{R}7", " 72", 3, Value(72)},
        {"minus before the digits", Value(0), "999", "-5", "-5 ", 3, Value(-5)},
        {"minus after a digit is refused", Value(0), "999", "5-", "5  ", 2, Value(5)},
        {"letters are refused, clear stays armed", Value(42), "999", "a7", "7  ", 2, Value(7)},
        {"negative value formats with its sign", Value(-12.5), "9999.99", "", " -12.50", 1, Value(-12.5)},
        {"literal text after the number", Value(12.3), "99.99 Uhr", "0815", "08.15 Uhr", 5, Value(8.15)},
        {"thousands separators are skipped", Value(0), "9,999,999.99", "1234567{D}", "1,234,567.00", 11,
         Value(1234567.0)},
        {"default picture of a field N(8,2)", Value::num(12.5, 8, 2), nullptr, "", "   12.50", 1, Value(12.5)},
        {"default picture of a computed integer", Value(5), nullptr, "", "         5", 1, Value(5)},
        {"@Z is not applied while editing", Value(0), "@Z 999", "", "  0", 1, Value(0)},
        {"toDecPos without decimals ends on the last digit", Value(0), "999", "12{D}", " 12", 3, Value(12)},
        {"backspace after typing", Value(0), "9999.99", "123{BS}", "12  .  ", 3, Value(12)},
        {"delete shifts inside the integer run only", Value(1234.5), "9999.99", "{R}{DEL}", "134 .50", 2,
         Value(134.5)},
        {"minus typed over a zero value keeps the sign", Value(0), "9999.99", "-{D}", "  -0.00", 6, Value(0)},
        {"@E swaps the separators", Value(1234.5), "@E 99,999.99", "", " 1.234,50", 1, Value(1234.5)},
        {"asterisks of an overflow read as zero", Value(12345), "999", "", "***", 1, Value(0)},
    };
    for (const EditCase& c : cases) runCase(c);
}

TEST_F(GetTest, NumericUnderGermanLocale) {
    settings().decimalPoint = ',';
    settings().thousandsSep = '.';
    const EditCase cases[] = {
        {"separators shown the German way", Value(1234.5), "99,999.99", "", " 1.234,50", 1, Value(1234.5)},
        {"comma jumps to the decimals", Value(1234.5), "99,999.99", ",75", "     0,75", 9, Value(0.75)},
        {"typed left to right", Value(0), "99,999.99", "12345{D}", "12.345,00", 8, Value(12345.0)},
    };
    for (const EditCase& c : cases) runCase(c);
}

TEST_F(GetTest, NumericMinusFlagAndDecPos) {
    Var var(Value(0));
    auto g = Get::make(var.block, "n", Value("9999.99"));
    g->setFocus();
    EXPECT_EQ(g->decPos(), 5);
    EXPECT_TRUE(g->clear());
    g->overStrike('-');
    EXPECT_TRUE(g->minus());
    g->backSpace();
    EXPECT_FALSE(g->minus());
    EXPECT_FALSE(g->clear());
}

// ---- character buffers ----------------------------------------------------------------

TEST_F(GetTest, CharacterBuffers) {
    const EditCase cases[] = {
        {"overstrike without picture", Value("Hallo     "), nullptr, "Welt", "Welto     ", 5, Value("Welto     ")},
        {"insert shifts the rest", Value("abc  "), nullptr, "{INS}X", "Xabc ", 2, Value("Xabc ")},
        {"insert drops the last character", Value("abcde"), nullptr, "{INS}X", "Xabcd", 2, Value("Xabcd")},
        {"@K clears on the first key", Value("abc  "), "@K", "x", "x    ", 2, Value("x    ")},
        {"@K disarmed by a move", Value("abc  "), "@K", "{R}x", "axc  ", 3, Value("axc  ")},
        {"no clear without @K", Value("abc  "), nullptr, "x", "xbc  ", 2, Value("xbc  ")},
        {"@! upper-cases the buffer and the typing", Value("abc"), "@!", "d", "DBC", 2, Value("DBC")},
        {"template ! A 9", Value("    "), "!!A9", "ab1c2", "ABc2", 4, Value("ABc2")},
        {"template literal kept and skipped", Value("555-1234"), "999-9999", "1234567", "123-4567", 8,
         Value("123-4567")},
        {"@R inserts literals and stores without them", Value("5551234"), "@R 999-9999", "7654321", "765-4321", 8,
         Value("7654321")},
        {"@R keeps the rest of a longer variable", Value("5551234XY"), "@R 999-9999", "", "555-1234", 1,
         Value("5551234XY")},
        {"short template keeps the rest", Value("abcdef"), "XXX", "Z", "Zbc", 2, Value("Zbcdef")},
        {"@S does not cut the buffer", Value("abcdefgh"), "@S3", "", "abcdefgh", 1, Value("abcdefgh")},
        {"delete shifts left", Value("abcdef"), nullptr, "{R}{DEL}", "acdef ", 2, Value("acdef ")},
        {"delete stops at a literal", Value("123-4567"), "999-9999", "{DEL}", "23 -4567", 1, Value("23 -4567")},
        {"backspace on a full buffer", Value("abcdef"), nullptr, "{E}{BS}", "abcdf ", 5, Value("abcdf ")},
        {"delWordLeft", Value("foo bar   "), nullptr, "{E}{CBS}", "foo       ", 5, Value("foo       ")},
        {"delWordRight takes the blanks after", Value("foo bar   "), nullptr, "{CT}", "bar       ", 1,
         Value("bar       ")},
        {"delEnd", Value("foo bar   "), nullptr, "{R}{R}{CY}", "fo        ", 3, Value("fo        ")},
        {"the cursor stays on the last position", Value("ab"), nullptr, "xyz", "xz", 2, Value("xz")},
    };
    for (const EditCase& c : cases) runCase(c);
}

TEST_F(GetTest, CursorMoves) {
    struct Move {
        const char* what;
        const char* value;
        const char* picture;
        const char* keys;
        int pos;
        bool typeOut;
    } moves[] = {
        {"end after the text", "ab    ", nullptr, "{E}", 3, false},
        {"second end to the last position", "ab    ", nullptr, "{E}{E}", 6, false},
        {"end of a full buffer", "abcdef", nullptr, "{E}", 6, false},
        {"left at the first position", "abc", nullptr, "{L}", 1, true},
        {"right at the last position", "abc", nullptr, "{R}{R}{R}", 3, true},
        {"right skips literals", "123-4567", "999-9999", "{R}{R}{R}", 5, false},
        {"home after moves", "abc", nullptr, "{R}{R}{H}", 1, false},
        {"word right", "foo bar", nullptr, "{WR}", 5, false},
        {"word right in the last word", "foo bar", nullptr, "{WR}{WR}", 5, true},
        {"word left from the end", "foo bar", nullptr, "{E}{WL}", 5, false},
        {"word left twice", "foo bar", nullptr, "{E}{WL}{WL}", 1, false},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        Var var{Value(m.value)};
        auto g = Get::make(var.block, "c", m.picture ? Value(m.picture) : Value());
        g->setFocus();
        play(*g, m.keys);
        EXPECT_EQ(g->pos(), m.pos);
        EXPECT_EQ(g->typeOut(), m.typeOut);
    }
}

TEST_F(GetTest, NoEditablePositionIsTypeOut) {
    Var var(Value(""));
    auto g = Get::make(var.block, "c");
    g->setFocus();
    EXPECT_TRUE(g->typeOut());
    g->overStrike('x');
    EXPECT_TRUE(g->typeOut());
    EXPECT_EQ(g->buffer(), "");
}

// ---- dates ------------------------------------------------------------------------------

TEST_F(GetTest, DateBuffers) {
    const EditCase cases[] = {
        {"blank date typed", Value::date(0), nullptr, "24122024", "24.12.2024", 10, Value::date(makeDate(2024, 12, 24))},
        {"separators skipped", Value::date(makeDate(2000, 1, 1)), nullptr, "0503", "05.03.2000", 7,
         Value::date(makeDate(2000, 3, 5))},
        {"letters refused", Value::date(0), nullptr, "x1", "1 .  .    ", 2, Value::date(0)},
        {"picture DD.MM.YYYY", Value::date(makeDate(2024, 2, 29)), "DD.MM.YYYY", "", "29.02.2024", 1,
         Value::date(makeDate(2024, 2, 29))},
        {"impossible date gives the empty date", Value::date(0), nullptr, "31022024", "31.02.2024", 10, Value::date(0)},
    };
    for (const EditCase& c : cases) runCase(c);
}

TEST_F(GetTest, DateWithEuropeanSwapUnderAmericanFormat) {
    setDateFormat("mm/dd/yy");
    Var var(Value::date(makeDate(1992, 5, 9)));
    auto g = Get::make(var.block, "d", Value("@E"));
    g->setFocus();
    EXPECT_EQ(g->buffer(), "09/05/92");
    play(*g, "10");  // day 10
    g->assign();
    EXPECT_EQ(var.cell->d(), makeDate(1992, 5, 10));
}

TEST_F(GetTest, BadDateRule) {
    struct Case {
        const char* keys;
        bool bad;
    } cases[] = {
        {"", false},                  // the loaded date
        {"{CY}", false},              // all blank: the empty date is valid
        {"31022024", true},           // 31 February
        {"2412{CY}", true},           // year left blank
        {"29022024", false},          // leap day
        {"29022023", true},           // not a leap year
        {"13132024", true},           // month 13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Var var(Value::date(makeDate(2024, 1, 15)));
        auto g = Get::make(var.block, "d");
        g->setFocus();
        play(*g, c.keys);
        EXPECT_EQ(g->badDate(), c.bad) << g->buffer();
    }
}

TEST_F(GetTest, BadDateOnlyWithFocusAndForDates) {
    Var d(Value::date(0));
    auto g = Get::make(d.block, "d");
    EXPECT_FALSE(g->badDate());
    Var c(Value("31.02.2024"));
    auto h = Get::make(c.block, "c");
    h->setFocus();
    EXPECT_FALSE(h->badDate());
}

// ---- logical buffers ---------------------------------------------------------------------

TEST_F(GetTest, LogicalBuffers) {
    const EditCase cases[] = {
        {"T/F without picture", Value(false), nullptr, "y", "Y", 1, Value(true)},
        {"refused key", Value(false), nullptr, "x", "F", 1, Value(false)},
        {"Y template takes only Y and N", Value(true), "Y", "tn", "N", 1, Value(false)},
        {"lower case t stored upper", Value(false), "L", "t", "T", 1, Value(true)},
    };
    for (const EditCase& c : cases) runCase(c);
}

// ---- life cycle ------------------------------------------------------------------------

TEST_F(GetTest, FocusLifeCycle) {
    Var var(Value("abc"));
    auto g = Get::make(var.block, "c");
    EXPECT_FALSE(g->hasFocus());
    EXPECT_EQ(g->pos(), 0);
    EXPECT_EQ(g->type(), 'C');
    g->setFocus();
    EXPECT_TRUE(g->hasFocus());
    EXPECT_TRUE(g->original().exactEquals(Value("abc")));
    EXPECT_FALSE(g->changed());
    g->overStrike('x');
    g->overStrike('b');  // same as before: still counts as a change
    EXPECT_TRUE(g->changed());
    g->undo();
    EXPECT_EQ(var.cell->str(), "abc");
    EXPECT_EQ(g->buffer(), "abc");
    EXPECT_FALSE(g->changed());
    *var.cell = Value("xyz");
    g->right();
    g->updateBuffer();
    EXPECT_EQ(g->buffer(), "xyz");
    EXPECT_EQ(g->pos(), 2);
    g->killFocus();
    EXPECT_FALSE(g->hasFocus());
    EXPECT_TRUE(g->original().isNil());
    EXPECT_EQ(g->pos(), 0);
}

TEST_F(GetTest, ResetRearmsClearAndTakesANewPicture) {
    Var var(Value(5));
    auto g = Get::make(var.block, "n", Value("999"));
    g->setFocus();
    g->right();
    EXPECT_FALSE(g->clear());
    g->setPicture(Value("99.9"));
    g->reset();
    EXPECT_EQ(g->buffer(), " 5.0");
    EXPECT_TRUE(g->clear());
    EXPECT_EQ(g->pos(), 1);
}

TEST_F(GetTest, BufferAssignedFromShownTextIsPadded) {
    Var var(Value(1234.5));
    auto g = Get::make(var.block, "n", Value("9999.99"));
    g->setFocus();
    g->setBuffer("12");
    EXPECT_EQ(g->buffer(), "12     ");
    g->assign();
    EXPECT_DOUBLE_EQ(var.cell->n(), 12);
}

TEST_F(GetTest, PosAssignment) {
    Var var(Value("123-4567"));
    auto g = Get::make(var.block, "c", Value("999-9999"));
    g->setFocus();
    g->setPos(4);  // the literal: on to the next editable position
    EXPECT_EQ(g->pos(), 5);
    g->setPos(9);  // after the text
    EXPECT_EQ(g->pos(), 9);
    g->overStrike('1');
    EXPECT_TRUE(g->typeOut());
    EXPECT_EQ(g->buffer(), "123-4567");
    g->left();
    EXPECT_EQ(g->pos(), 8);
    g->setPos(50);
    EXPECT_EQ(g->pos(), 9);
}

// A click stands for the nearest editable position, never one past the text typed so far.
TEST_F(GetTest, ClickPosition) {
    struct Case {
        const char* what;
        Value initial;
        const char* picture;
        int click, pos;
    } cases[] = {
        {"empty date, after the buffer", Value::date(0), nullptr, 11, 1},
        {"empty date, in the month", Value::date(0), nullptr, 5, 1},
        {"date, before a dot", Value::date(makeDate(2024, 3, 15)), nullptr, 3, 4},
        {"date, inside the year", Value::date(makeDate(2024, 3, 15)), nullptr, 8, 8},
        {"full date, after the buffer", Value::date(makeDate(2024, 3, 15)), nullptr, 11, 10},
        {"template, after the typed part", Value("123-    "), "999-9999", 9, 5},
        {"template, inside the typed part", Value("123-    "), "999-9999", 2, 2},
        {"text, in its blank rest", Value("Abc       "), nullptr, 8, 4},
        {"text, between its words", Value("Ab cd     "), nullptr, 3, 3},
        {"number, in its leading blanks", Value::num(12, 5, 0), nullptr, 2, 2},
        {"number, after the buffer", Value::num(12, 5, 0), nullptr, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Var var(c.initial);
        auto g = Get::make(var.block, "x", c.picture ? Value(c.picture) : Value());
        g->setFocus();
        EXPECT_EQ(g->clickPos(c.click), c.pos);
    }
}

TEST_F(GetTest, RejectedAndTypeOutFlags) {
    Var var(Value("  "));
    auto g = Get::make(var.block, "c", Value("99"));
    g->setFocus();
    g->overStrike('a');
    EXPECT_TRUE(g->rejected());
    g->overStrike('1');
    EXPECT_FALSE(g->rejected());
    EXPECT_FALSE(g->typeOut());
    g->overStrike('2');
    EXPECT_TRUE(g->typeOut());
    EXPECT_EQ(g->pos(), 2);
}

TEST_F(GetTest, ReachableByNameFromExpressions) {
    Var var(Value(0));
    auto g = Get::make(var.block, "n", Value("9999.99"));
    ObjectPtr o = g;
    EXPECT_TRUE(o->isDerivedFrom("GET"));
    o->send("setFocus");
    o->send("insert", {Value("1")});
    o->send("Insert", {Value("2")});
    o->send("toDecPos");
    EXPECT_EQ(o->get("buffer").str(), "  12.00");
    EXPECT_EQ(o->get("pos").n(), 6);
    EXPECT_EQ(o->get("type").str(), "N");
    EXPECT_EQ(o->get("decPos").n(), 5);
    o->send("_end");
    o->set("pos", Value(1));
    o->send("_assign");
    EXPECT_DOUBLE_EQ(var.cell->n(), 12);
    EXPECT_FALSE(o->send("badDate").l());
    o->send("killFocus");
    EXPECT_TRUE(o->get("buffer").isNil());
}

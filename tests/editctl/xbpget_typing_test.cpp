// Key handling of the entry field: typing in insert and overwrite mode, the block caret,
// cursor and word moves, the decimal jump, the delete keys and undo.
#include "editctl_fixture.h"

namespace zev::editctl::testing {
namespace {

enum FieldNo { TEXT = 0, NUMBER = 1, DATE = 2, LOGICAL = 3, WORDS = 4 };

struct TypingCase {
    const char* name;
    int field;
    bool insert;
    std::vector<int> keys;
    std::string shown;       // the shown text afterwards
    std::pair<int, int> marked;
    Value value = {};        // the field's value afterwards; NIL: the shown text
};

std::ostream& operator<<(std::ostream& os, const TypingCase& c) { return os << c.name; }

class Typing : public EditTest, public ::testing::WithParamInterface<TypingCase> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeStandardWindow();
        addField(Value(padded("Hans Peter Meier", 20)));
    }
};

std::vector<int> text(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(Typing, ShowsTheBufferAndTheCaret) {
    const TypingCase& c = GetParam();
    XbpGetPtr f = enterField(c.field, c.insert);
    keys(c.keys);
    EXPECT_EQ(f->editBuffer(), c.shown);
    EXPECT_EQ(f->queryMarked(), c.marked);
    // The value follows the buffer while the field is edited.
    const Value want = c.value.isNil() ? Value(c.shown) : c.value;
    ASSERT_EQ(f->value.valType(), want.valType());
    if (want.isNum()) EXPECT_DOUBLE_EQ(f->value.n(), want.n());
    else EXPECT_TRUE(f->value.exactEquals(want)) << f->value.valType();
}

const std::string kHans = "Hans Peter Meier    ";

INSTANTIATE_TEST_SUITE_P(
    Keys, Typing,
    ::testing::Values(
        TypingCase{"OverwriteTypesOverTheText", TEXT, false, text("Sch"), padded("Scher", 20), {4, 5}},
        TypingCase{"InsertPushesTheTextRight", TEXT, true, text("Sch"), padded("SchMeier", 20), {4, 4}},
        TypingCase{"HomeShowsTheBlockCaret", TEXT, false, {xbeK_RIGHT, xbeK_HOME}, padded("Meier", 20), {1, 2}},
        TypingCase{"InsKeyTogglesToInsert", TEXT, false, {xbeK_INS, 'X'}, padded("XMeier", 20), {2, 2}},
        TypingCase{"EndInOverwriteStandsAfterTheText", TEXT, false, {xbeK_END, 'X'}, padded("MeierX", 20), {7, 8}},
        TypingCase{"EndInInsertStandsAfterTheText", TEXT, true, {xbeK_END, 'X'}, padded("MeierX", 20), {7, 7}},
        TypingCase{"RightAndLeft", TEXT, false, {xbeK_RIGHT, xbeK_RIGHT, xbeK_RIGHT, xbeK_LEFT}, padded("Meier", 20), {3, 4}},
        TypingCase{"RightAtTheLastPositionStepsAfterIt", TEXT, false,
                   std::vector<int>(20, xbeK_RIGHT), padded("Meier", 20), {21, 21}},
        TypingCase{"CtrlRightMovesOneWord", WORDS, false, {xbeK_CTRL_RIGHT}, kHans, {6, 7}},
        TypingCase{"CtrlLeftMovesBackOneWord", WORDS, false, {xbeK_CTRL_RIGHT, xbeK_CTRL_RIGHT, xbeK_CTRL_LEFT}, kHans, {6, 7}},
        TypingCase{"CtrlTDeletesTheWordRight", WORDS, false, {xbeK_CTRL_RIGHT, xbeK_CTRL_T}, padded("Hans Meier", 20), {6, 7}},
        TypingCase{"CtrlYDeletesToTheEnd", WORDS, false, {xbeK_CTRL_RIGHT, xbeK_CTRL_Y}, padded("Hans ", 20), {6, 7}},
        TypingCase{"CtrlBackspaceDeletesTheWordLeft", WORDS, false,
                   {xbeK_CTRL_RIGHT, xbeK_CTRL_RIGHT, xbeK_CTRL_BS}, padded("Hans Meier", 20), {6, 7}},
        TypingCase{"BackspaceInInsert", TEXT, true, {xbeK_RIGHT, xbeK_RIGHT, xbeK_BS}, padded("Mier", 20), {2, 2}},
        TypingCase{"DelInInsertDeletesUnderTheCaret", TEXT, true, {xbeK_DEL}, padded("eier", 20), {1, 1}},
        TypingCase{"DelInOverwriteDeletesTheBlock", TEXT, false, {xbeK_HOME, xbeK_DEL}, padded("eier", 20), {1, 2}},
        TypingCase{"CtrlUUndoesTheTyping", TEXT, false, text("Sch") + std::vector<int>{xbeK_CTRL_U}, padded("Meier", 20), {1, 2}},
        TypingCase{"CommaJumpsToTheDecimals", NUMBER, false, text("12,5"), "    12,50", {9, 10}, Value(12.5)},
        TypingCase{"PointJumpsToTheDecimals", NUMBER, false, text("7.25"), "     7,25", {10, 10}, Value(7.25)},
        TypingCase{"DigitsFlowOverThePoint", NUMBER, false, text("12345"), "12.345,", {8, 8}, Value(12345.0)},
        TypingCase{"CommaIsTypedInAText", TEXT, false, text("a,b"), padded("a,ber", 20), {4, 5}},
        TypingCase{"DateDigitsSkipTheDots", DATE, false, text("0104"), "01.04.2024", {7, 8}, dateOf(2024, 4, 1)},
        TypingCase{"LogicalTakesN", LOGICAL, false, text("N"), "N", {1, 2}, Value(false)},
        TypingCase{"LogicalRightStays", LOGICAL, false, {xbeK_RIGHT}, "Y", {1, 2}, Value(true)}));

// Shift+Left and Shift+Right widen the block caret rather than leaving it empty.
TEST_F(EditTest, ShiftArrowsMarkFromTheBlockCaret) {
    makeStandardWindow();
    startController(1);
    settle();
    XbpGetPtr f = fields[0];
    keys({xbeK_RIGHT, xbeK_RIGHT, xbeK_RIGHT, xbeK_RIGHT});
    ASSERT_EQ(f->queryMarked(), std::make_pair(5, 6));
    keys({xbeK_SH_LEFT});
    EXPECT_EQ(f->queryMarked(), std::make_pair(6, 4));
    EXPECT_EQ(f->engine()->pos(), 4);
    keys({xbeK_SH_RIGHT});
    EXPECT_EQ(f->queryMarked(), std::make_pair(6, 5));
    keys({xbeK_SH_RIGHT});
    EXPECT_EQ(f->queryMarked(), std::make_pair(5, 7));
}

TEST_F(EditTest, ShiftEndAndShiftHomeMarkToTheEnds) {
    makeStandardWindow();
    XbpGet::setInsertMode(true);
    startController(1);
    settle();
    XbpGetPtr f = fields[0];
    keys({xbeK_RIGHT, xbeK_RIGHT, xbeK_SH_END});
    EXPECT_EQ(f->queryMarked(), std::make_pair(3, 21));
    EXPECT_EQ(f->engine()->pos(), 20);
    keys({xbeK_RIGHT, xbeK_SH_HOME});
    EXPECT_EQ(f->queryMarked().second, 1);
}

// In insert mode a typed character replaces the marked text.
TEST_F(EditTest, TypingReplacesAMarkedRange) {
    makeStandardWindow();
    XbpGet::setInsertMode(true);
    startController(1);
    settle();
    keys({xbeK_SH_RIGHT, xbeK_SH_RIGHT, 'B'});
    EXPECT_EQ(fields[0]->editBuffer(), padded("Bier", 20));
}

// The Ins switch is one for the whole program.
TEST_F(EditTest, InsertSwitchIsSharedByAllFields) {
    makeStandardWindow();
    startController(1);
    settle();
    keys({xbeK_INS, xbeK_TAB, xbeK_TAB, xbeK_TAB, xbeK_TAB});
    EXPECT_TRUE(XbpGet::insertMode());
    keys({'X'});
    EXPECT_EQ(fields[0]->editBuffer(), padded("XMeier", 20));
}

// A field that is not editable: movement, Ctrl+U and Ctrl+Ins act, the rest goes to the
// controller.
TEST_F(EditTest, ReadOnlyFieldRefusesEditingKeys) {
    makeStandardWindow();
    fields[0]->setEditable(false);
    startController(1);
    settle();
    keys({'X', xbeK_DEL, xbeK_BS, xbeK_SH_INS, xbeK_RIGHT, xbeK_SH_RIGHT, xbeK_CTRL_INS});
    EXPECT_EQ(fields[0]->editBuffer(), padded("Meier", 20));
    EXPECT_EQ(XbpClipboard::text(), "ei");
    keys({xbeK_TAB});
    EXPECT_TRUE(fields[1]->hasInputFocus());
}

}  // namespace
}  // namespace zev::editctl::testing

namespace zev::editctl::testing {
namespace {

// ---- keys that must keep or replace the whole value --------------------------------------

enum LeaveField { PHONE = 0, AMOUNT = 1, DAY = 2 };

struct LeaveCase {
    const char* name;
    int field;
    bool insert;
    std::vector<int> keys;   // typed into the field; the test leaves it with Tab
    std::string shown;       // the shown text after leaving
    Value stored;            // the value in the table
};
std::ostream& operator<<(std::ostream& os, const LeaveCase& c) { return os << c.name; }

// A phone number, an amount of a N(10,2) field and a date, as the case and register masks
// show them.
class KeysThenLeave : public EditTest, public ::testing::WithParamInterface<LeaveCase> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeWindow();
        addField(Value(padded("04237 3561", 20)));
        addField(Value::num(1650, 10, 2), Value("9,999,999.99"));
        addField(dateOf(2024, 3, 15));
        addField(Value(padded("", 20)));  // where the date's Tab goes
    }
};

const std::vector<int> kMarkAll = {xbeK_HOME, xbeK_SH_END};

TEST_P(KeysThenLeave, ShowsAndStoresTheEditedValue) {
    const LeaveCase& c = GetParam();
    XbpGetPtr f = enterField(c.field, c.insert);
    keys(c.keys + std::vector<int>{xbeK_TAB});
    EXPECT_FALSE(f->hasInputFocus());
    EXPECT_EQ(f->editBuffer(), c.shown);
    const Value& got = bound[c.field]->value;
    if (c.stored.isNum()) EXPECT_DOUBLE_EQ(got.n(), c.stored.n());
    else EXPECT_TRUE(got.exactEquals(c.stored)) << "stored \"" << (got.isChar() ? got.str() : "?") << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysThenLeave,
    ::testing::Values(
        LeaveCase{"EndKeepsTheAmount", AMOUNT, false, {xbeK_END}, "    1.650,00", Value(1650.0)},
        LeaveCase{"EndInInsertKeepsTheAmount", AMOUNT, true, {xbeK_END}, "    1.650,00", Value(1650.0)},
        LeaveCase{"ShiftEndKeepsTheAmount", AMOUNT, false, {xbeK_SH_END}, "    1.650,00", Value(1650.0)},
        LeaveCase{"MarkedAmountIsReplacedByTyping", AMOUNT, false, kMarkAll + text("1800"), "    1.800,00",
                  Value(1800.0)},
        LeaveCase{"MarkedAmountIsReplacedInInsert", AMOUNT, true, kMarkAll + text("1800"), "    1.800,00",
                  Value(1800.0)},
        LeaveCase{"MarkedAmountDeletedIsZero", AMOUNT, false, kMarkAll + std::vector<int>{xbeK_DEL}, "        0,00",
                  Value(0.0)},
        LeaveCase{"MarkedAmountBackspacedIsZero", AMOUNT, false, kMarkAll + std::vector<int>{xbeK_BS},
                  "        0,00", Value(0.0)},
        LeaveCase{"FirstCommaStartsTheAmountAtZero", AMOUNT, false, text(",5"), "        0,50", Value(0.5)},
        LeaveCase{"EndThenTypingAppends", PHONE, false, std::vector<int>{xbeK_END} + text(" / 0171"),
                  padded("04237 3561 / 0171", 20), Value(padded("04237 3561 / 0171", 20))},
        LeaveCase{"SecondEndStaysAfterTheText", PHONE, false,
                  std::vector<int>{xbeK_END, xbeK_END} + text(" / 0171"), padded("04237 3561 / 0171", 20),
                  Value(padded("04237 3561 / 0171", 20))},
        LeaveCase{"EndThenTypingAppendsInInsert", PHONE, true, std::vector<int>{xbeK_END} + text(" / 0171"),
                  padded("04237 3561 / 0171", 20), Value(padded("04237 3561 / 0171", 20))},
        LeaveCase{"MarkedTextDeleted", PHONE, false, kMarkAll + std::vector<int>{xbeK_DEL}, padded("", 20),
                  Value(padded("", 20))},
        LeaveCase{"MarkedTextBackspaced", PHONE, false, kMarkAll + std::vector<int>{xbeK_BS}, padded("", 20),
                  Value(padded("", 20))},
        LeaveCase{"MarkedTextBackspacedInInsert", PHONE, true, kMarkAll + std::vector<int>{xbeK_BS}, padded("", 20),
                  Value(padded("", 20))},
        LeaveCase{"MarkedTextReplacedByTyping", PHONE, false, kMarkAll + text("0171 22"), padded("0171 22", 20),
                  Value(padded("0171 22", 20))},
        LeaveCase{"BackspaceWithTheBlockCaretDeletesLeftOfIt", PHONE, false,
                  std::vector<int>{xbeK_RIGHT, xbeK_RIGHT, xbeK_BS}, padded("0237 3561", 20),
                  Value(padded("0237 3561", 20))},
        LeaveCase{"EndKeepsTheDate", DAY, false, {xbeK_END}, "15.03.2024", dateOf(2024, 3, 15)},
        LeaveCase{"MarkedDateDeletedIsEmpty", DAY, false, kMarkAll + std::vector<int>{xbeK_DEL}, "  .  .    ",
                  Value::date(0)},
        LeaveCase{"MarkedDateBackspacedIsEmpty", DAY, false, kMarkAll + std::vector<int>{xbeK_BS}, "  .  .    ",
                  Value::date(0)},
        LeaveCase{"MarkedDateReplacedByTyping", DAY, false, kMarkAll + text("01042024"), "01.04.2024",
                  dateOf(2024, 4, 1)}));

}  // namespace
}  // namespace zev::editctl::testing

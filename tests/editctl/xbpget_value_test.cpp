// The entry field's value: creation, loading and writing through the data link, the changed
// flag, leaving with validation, the bad-date rule and the picture.
#include "editctl_fixture.h"

namespace zev::editctl::testing {
namespace {

class Value_ : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeStandardWindow();
    }
    XbpGetPtr text() { return fields[0]; }
    XbpGetPtr number() { return fields[1]; }
    XbpGetPtr date() { return fields[2]; }
};

TEST_F(Value_, CreationFixesTheLongestTextByPictureAndValue) {
    EXPECT_EQ(number()->bufferLength(), 9);
    EXPECT_EQ(number()->editBuffer(), " 1.234,50");
    EXPECT_EQ(text()->bufferLength(), 20);
    EXPECT_EQ(date()->editBuffer(), "15.03.2024");
    // A picture assigned later does not change the longest text.
    number()->setPicture(Value("9999999.99"));
    EXPECT_EQ(number()->bufferLength(), 9);
}

TEST_F(Value_, NumberLeftShowsNoTrailingBlanks) {
    startController(2);
    settle();
    keys({'1', '2', '3', '4', '5', xbeK_TAB});
    EXPECT_EQ(number()->editBuffer(), "12.345,00");
    EXPECT_EQ(bound[1]->value.n(), 12345.0);
    keys({xbeK_SH_TAB, '7', xbeK_TAB});
    EXPECT_EQ(number()->editBuffer(), "     7,00");
}

TEST_F(Value_, SetDataReadsTheDataLinkOrTakesItsArgument) {
    bound[0]->value = Value(padded("Schulz", 20));
    text()->SetData();
    EXPECT_EQ(text()->editBuffer(), padded("Schulz", 20));
    EXPECT_FALSE(text()->changed);
    text()->SetData(Value());
    EXPECT_TRUE(text()->value.isNil());
    EXPECT_TRUE(text()->original().isNil());
    EXPECT_TRUE(bound[0]->writes.empty());
}

// GetData writes the typed buffer whether or not the field was left; with false the loaded
// value stays for Undo, and nothing is pending any more.
TEST_F(Value_, GetDataWritesTheTypedBuffer) {
    startController(1);
    settle();
    keys({'S', 'c', 'h'});
    EXPECT_TRUE(text()->changed);
    text()->GetData(false);
    EXPECT_EQ(bound[0]->value.str(), padded("Scher", 20));
    EXPECT_FALSE(text()->changed);
    EXPECT_EQ(text()->original().str(), padded("Meier", 20));
    keys({'u'});
    EXPECT_EQ(text()->GetData().str(), padded("Schur", 20));
    EXPECT_EQ(bound[0]->value.str(), padded("Schur", 20));
    EXPECT_FALSE(text()->changed);
    EXPECT_EQ(text()->original().str(), padded("Schur", 20));
}

// The field's leave actions see it changed; once left, nothing is pending: a later
// write-back of the window (a record move) writes nothing more.
TEST_F(Value_, LeavingWritesAtOnceAndLeavesNothingPending) {
    startController(1);
    settle();
    bool changedWhenLeft = false;
    text()->setSlot(xbp::Slot::KillInputFocus, makeBlock([&](Args&) {
        changedWhenLeft = text()->changed;
        return Value();
    }));
    keys({'S', 'c', 'h', xbeK_TAB});
    ASSERT_EQ(bound[0]->writes.size(), 1u);
    EXPECT_EQ(bound[0]->value.str(), padded("Scher", 20));
    EXPECT_TRUE(changedWhenLeft);
    EXPECT_FALSE(text()->changed);
    EXPECT_TRUE(number()->hasInputFocus());
    EXPECT_TRUE(toneLog().empty());
}

// Passing through fields without typing writes nothing, not even a blank number as 0,00.
TEST_F(Value_, PassingThroughWithoutTypingWritesNothing) {
    bound[1]->value = Value::num(0, 9, 2);
    number()->SetData();
    startController(1);
    settle();
    keys({xbeK_TAB, xbeK_TAB, xbeK_TAB, xbeK_SH_TAB, xbeK_SH_TAB, xbeK_SH_TAB});
    EXPECT_TRUE(text()->hasInputFocus());
    for (size_t i = 0; i < bound.size(); ++i) EXPECT_TRUE(bound[i]->writes.empty()) << "field " << i + 1;
    // Typing the value that was there already is no change either; another value is written.
    keys({xbeK_TAB, '0', xbeK_TAB, xbeK_SH_TAB, '5', xbeK_TAB});
    ASSERT_EQ(bound[1]->writes.size(), 1u);
    EXPECT_EQ(bound[1]->value.n(), 5.0);
}

// Leaving a number without typing shows it unchanged, so passing through again writes nothing.
TEST_F(Value_, PassingThroughANumberAgainKeepsIt) {
    startController(1);
    settle();
    keys({xbeK_TAB, xbeK_TAB});
    EXPECT_EQ(number()->editBuffer(), " 1.234,50");
    keys({xbeK_SH_TAB, xbeK_SH_TAB, xbeK_TAB, xbeK_TAB});
    EXPECT_EQ(number()->editBuffer(), " 1.234,50");
    EXPECT_TRUE(bound[1]->writes.empty());
    EXPECT_EQ(bound[1]->value.n(), 1234.5);
}

// ---- writing back a value typed back -------------------------------------------------

// One step of a sequence: the keys typed into the field (the field has the focus and the
// keys end with the leaving Tab), or a record move (the window reads every field again);
// then the value the table holds.
struct WriteStep {
    std::vector<int> keys;
    Value stored;
    bool move = false;
};
struct WriteBackCase {
    const char* name;
    int field;          // 0 text, 1 number, 2 date
    Value initial;      // NIL: the standard window's value
    std::vector<WriteStep> steps;
};
std::ostream& operator<<(std::ostream& os, const WriteBackCase& c) { return os << c.name; }

std::vector<int> typed(const std::string& s, std::vector<int> tail = {xbeK_TAB}) {
    std::vector<int> k(s.begin(), s.end());
    k.insert(k.end(), tail.begin(), tail.end());
    return k;
}
WriteStep moveRecord(Value stored) { return WriteStep{{}, std::move(stored), true}; }

class WriteBack : public Value_, public ::testing::WithParamInterface<WriteBackCase> {};

// A field writes when its value differs from what it last read or wrote, also when the
// value is the one it showed when the record was read.
TEST_P(WriteBack, TheTableHoldsWhatTheFieldShows) {
    const WriteBackCase& c = GetParam();
    XbpGetPtr f = fields[c.field];
    if (!c.initial.isNil()) {
        bound[c.field]->value = c.initial;
        f->SetData();
    }
    startController(c.field + 1);
    settle();
    int n = 0;
    for (const WriteStep& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        if (step.move) {
            for (auto& g : fields) g->SetData();
        } else {
            if (!f->hasInputFocus()) keys({xbeK_SH_TAB});
            ASSERT_TRUE(f->hasInputFocus());
            keys(step.keys);
            ASSERT_FALSE(f->hasInputFocus());
        }
        const Value& got = bound[c.field]->value;
        if (step.stored.isNum()) EXPECT_DOUBLE_EQ(got.n(), step.stored.n());
        else EXPECT_TRUE(got.exactEquals(step.stored)) << "table: \"" << (got.isChar() ? got.str() : "?") << "\"";
        EXPECT_TRUE(f->value.exactEquals(got)) << "the field shows what the table holds";
    }
}

const std::string kPhone = "04237 3561";

INSTANTIATE_TEST_SUITE_P(
    Sequences, WriteBack,
    ::testing::Values(
        WriteBackCase{"ChangeAndChangeBack", 0, Value(padded(kPhone, 20)),
                      {{typed("04237 9999"), Value(padded("04237 9999", 20))},
                       {typed("04237 3561"), Value(padded(kPhone, 20))}}},
        WriteBackCase{"FillAndClearBackToEmpty", 0, Value(padded("", 20)),
                      {{typed("Else"), Value(padded("Else", 20))},
                       {{xbeK_CTRL_Y, xbeK_TAB}, Value(padded("", 20))}}},
        WriteBackCase{"ClearAndRefill", 0, {},
                      {{{xbeK_CTRL_Y, xbeK_TAB}, Value(padded("", 20))},
                       {typed("Meier"), Value(padded("Meier", 20))}}},
        WriteBackCase{"ChangeMoveRecordChangeBack", 0, Value(padded(kPhone, 20)),
                      {{typed("04237 9999"), Value(padded("04237 9999", 20))},
                       moveRecord(Value(padded("04237 9999", 20))),
                       {typed("04237 3561"), Value(padded(kPhone, 20))},
                       {typed("04237 9999"), Value(padded("04237 9999", 20))}}},
        WriteBackCase{"UndoAfterLeavingIsStoredWhenLeftAgain", 0, {},
                      {{typed("Sch"), Value(padded("Scher", 20))},
                       {{xbeK_CTRL_U, xbeK_TAB}, Value(padded("Meier", 20))}}},
        WriteBackCase{"AmountToZeroAndBack", 1, Value::num(890, 9, 2),
                      {{typed("0"), Value(0.0)}, {typed("890"), Value(890.0)}}},
        WriteBackCase{"DateChangedAndBack", 2, {},
                      {{typed("01042024"), dateOf(2024, 4, 1)}, {typed("15032024"), dateOf(2024, 3, 15)}}}));

// Typed back without leaving, the field still counts as changed, so the window's write-back
// (before a record move or another screen) stores it; after that write nothing is pending.
TEST_F(Value_, ValueTypedBackIsPendingForTheWindowsWriteBack) {
    startController(1);
    settle();
    keys(typed("Sch", {xbeK_TAB, xbeK_SH_TAB}));
    keys({'M', 'e', 'i'});
    EXPECT_TRUE(text()->changed);
    text()->GetData();
    EXPECT_EQ(bound[0]->value.str(), padded("Meier", 20));
    EXPECT_FALSE(text()->changed);
}

struct BadDateCase {
    const char* name;
    std::vector<int> keys;
};
std::ostream& operator<<(std::ostream& os, const BadDateCase& c) { return os << c.name; }

class BadDate : public Value_, public ::testing::WithParamInterface<BadDateCase> {};

// A date that cannot be a date is undone, nothing is written and the focus stays.
TEST_P(BadDate, IsUndoneAndKeepsTheFocus) {
    startController(3);
    settle();
    keys(GetParam().keys);
    keys({xbeK_TAB});
    EXPECT_TRUE(date()->hasInputFocus());
    EXPECT_EQ(date()->editBuffer(), "15.03.2024");
    EXPECT_TRUE(date()->value.exactEquals(dateOf(2024, 3, 15)));
    EXPECT_TRUE(bound[2]->writes.empty());
    EXPECT_EQ(toneFrequencies(), std::vector<double>{1000});
    // The whole text is marked and the edit position is at the start.
    EXPECT_EQ(date()->queryMarked(), std::make_pair(1, 11));
    EXPECT_EQ(date()->engine()->pos(), 1);
}

INSTANTIATE_TEST_SUITE_P(Dates, BadDate,
                         ::testing::Values(BadDateCase{"ThirtyFirstOfFebruary", {'3', '1', '0', '2'}},
                                           BadDateCase{"MonthThirteen", {'0', '1', '1', '3'}},
                                           BadDateCase{"DayZero", {'0', '0'}}));

TEST_F(Value_, GoodDateIsWritten) {
    startController(3);
    settle();
    keys({'2', '9', '0', '2', xbeK_TAB});
    EXPECT_TRUE(bound[2]->value.exactEquals(dateOf(2024, 2, 29)));
    EXPECT_TRUE(fields[3]->hasInputFocus());
}

TEST_F(Value_, EmptiedDateWithoutFocusIsBad) {
    date()->value = Value::date(0);
    EXPECT_TRUE(date()->badDate());
    EXPECT_FALSE(date()->postValidate());
    EXPECT_TRUE(date()->value.exactEquals(dateOf(2024, 3, 15)));
    EXPECT_TRUE(bound[2]->writes.empty());
    // An unchanged empty date is no bad date.
    date()->SetData(Value::date(0));
    EXPECT_FALSE(date()->badDate());
}

// The validation block is asked before the value is written: a refused value (a duplicate
// key) does not reach the table, and the focus stays with the whole text marked.
TEST_F(Value_, RefusedValidationWritesNothingAndKeepsTheFocus) {
    std::string typedWhenAsked, tableWhenAsked;
    text()->postBlock = makeBlock([&](Args& a) {
        auto g = std::dynamic_pointer_cast<XbpGet>(a[0].obj());
        typedWhenAsked = g->value.str();
        tableWhenAsked = bound[0]->value.str();
        return Value(false);
    });
    startController(1);
    settle();
    keys({'S', 'c', 'h', xbeK_TAB});
    EXPECT_EQ(typedWhenAsked, padded("Scher", 20));
    EXPECT_EQ(tableWhenAsked, padded("Meier", 20));
    EXPECT_TRUE(bound[0]->writes.empty());
    EXPECT_TRUE(text()->hasInputFocus());
    EXPECT_EQ(text()->editBuffer(), padded("Scher", 20));
    EXPECT_EQ(text()->queryMarked(), std::make_pair(1, 21));
    EXPECT_EQ(text()->engine()->pos(), 1);
    EXPECT_EQ(toneFrequencies(), std::vector<double>{1000});
    // Corrected and accepted, the value is written as the field is left.
    text()->postBlock = makeBlock([](Args&) { return Value(true); });
    keys({'M', xbeK_TAB});
    EXPECT_EQ(bound[0]->writes.size(), 1u);
    EXPECT_EQ(bound[0]->value.str(), padded("M", 20));
    EXPECT_TRUE(number()->hasInputFocus());
}

TEST_F(Value_, EntryWithSetHomeStartsAtTheFirstPosition) {
    startController(1);
    settle();
    keys({xbeK_END, xbeK_TAB});
    EXPECT_FALSE(ctrl->setHome);
    EXPECT_EQ(number()->engine()->pos(), 1);
    keys({xbeK_SH_TAB});
    EXPECT_EQ(text()->engine()->pos(), 1);
    EXPECT_EQ(text()->queryMarked(), std::make_pair(1, 2));
}

TEST_F(Value_, EntryByMouseStartsWhereTheClickPutTheCaret) {
    startController(1);
    settle();
    run(ScriptedUser().clickAt(partFn(date()), {40, 12}));
    ASSERT_TRUE(date()->hasInputFocus());
    const int caret = date()->queryMarked().first;
    EXPECT_GT(caret, 1);
    EXPECT_EQ(date()->engine()->pos(), caret);
    EXPECT_EQ(date()->queryMarked().second, caret + 1) << "the block caret in overwrite mode";
    // In a logical field the edit position always returns to the start.
    run(ScriptedUser().clickAt(partFn(fields[3]), {40, 12}));
    ASSERT_TRUE(fields[3]->hasInputFocus());
    EXPECT_EQ(fields[3]->engine()->pos(), 1);
}

TEST_F(Value_, PictureTakesOnlyTexts) {
    text()->setPicture(Value("@!"));
    EXPECT_EQ(text()->picture().str(), "@!");
    text()->setPicture(Value(5));
    EXPECT_EQ(text()->picture().str(), "@!");
    startController(1);
    settle();
    keys({'x'});
    EXPECT_EQ(text()->editBuffer(), padded("XEIER", 20));
}

// Undo shows the loaded value again and writes nothing; as the table holds another value by
// then, the field stays changed for the window's write-back.
TEST_F(Value_, UndoRestoresTheLoadedValueWithoutWriting) {
    startController(1);
    settle();
    keys({'S', 'c', 'h', xbeK_CTRL_U});
    EXPECT_EQ(text()->editBuffer(), padded("Meier", 20));
    EXPECT_FALSE(text()->changed);
    keys({'S', 'c', 'h', xbeK_TAB, xbeK_SH_TAB, xbeK_CTRL_U});
    EXPECT_EQ(text()->editBuffer(), padded("Meier", 20));
    EXPECT_EQ(bound[0]->value.str(), padded("Scher", 20)) << "undo writes nothing";
    EXPECT_TRUE(text()->changed);
}

}  // namespace
}  // namespace zev::editctl::testing

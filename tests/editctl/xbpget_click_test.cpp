// Mouse clicks into entry fields: the edit position follows the caret the click put, onto
// the nearest editable position of the picture and never past the text typed so far.
#include <QLineEdit>

#include "editctl_fixture.h"

namespace zev::editctl::testing {
namespace {

// Field coordinates: a point near the right edge of the 200 px wide field, right of any
// text these tests show.
constexpr XbpPoint kRightOfText{190, 12};

QLineEdit* lineEdit(const XbpGetPtr& f) { return qobject_cast<QLineEdit*>(f->widget()); }

// The caret position (1-based) that a click at x puts in the native edit.
int caretAt(const XbpGetPtr& f, int x) { return lineEdit(f)->cursorPositionAt(QPoint(x, 12)) + 1; }

// The x of a click that puts the caret before character p (1-based).
int xBefore(const XbpGetPtr& f, int p) {
    for (int x = 0; x < 200; ++x)
        if (caretAt(f, x) == p) return x;
    ADD_FAILURE() << "no point puts the caret before character " << p;
    return 0;
}

struct ClickCase {
    const char* name;
    Value initial;
    const char* picture;
    bool insert;
    std::string typed;
    std::string shownAfter;  // the shown text after the field was left
    Value stored;
};

std::ostream& operator<<(std::ostream& os, const ClickCase& c) { return os << c.name; }

class ClickThenType : public EditTest, public ::testing::WithParamInterface<ClickCase> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeWindow();
        addField(Value(padded("Start", 10)));
        addField(GetParam().initial, GetParam().picture ? Value(GetParam().picture) : Value());
    }
};

// The blank rest of a picture is narrow in a proportional font, so a click into the middle
// of an empty field lands after the whole buffer; what is typed next must not be lost.
TEST_P(ClickThenType, ClickRightOfTheTextKeepsTheTypedInput) {
    const ClickCase& c = GetParam();
    XbpGet::setInsertMode(c.insert);
    startController(1);
    settle();
    XbpGetPtr f = fields[1];
    ASSERT_EQ(caretAt(f, kRightOfText.x), int(f->editBuffer().size()) + 1)
        << "the click must land after the shown text";
    run(ScriptedUser().clickAt(partFn(f), kRightOfText).type(c.typed).key(xbeK_TAB));
    EXPECT_FALSE(f->hasInputFocus());
    EXPECT_EQ(f->editBuffer(), c.shownAfter);
    ASSERT_FALSE(bound[1]->writes.empty()) << "nothing was written";
    EXPECT_TRUE(bound[1]->value.exactEquals(c.stored)) << bound[1]->value.valType();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ClickThenType,
    ::testing::Values(
        ClickCase{"EmptyDate", Value::date(0), nullptr, false, "14122026", "14.12.2026", dateOf(2026, 12, 14)},
        ClickCase{"EmptyDateInsert", Value::date(0), nullptr, true, "14122026", "14.12.2026", dateOf(2026, 12, 14)},
        ClickCase{"EmptyUpperCaseText", Value(padded("", 10)), "@!", false, "abc", padded("ABC", 10),
                  Value(padded("ABC", 10))},
        ClickCase{"TextTemplateWithLiteral", Value(padded("", 8)), "999/9999", false, "1234567", "123/4567",
                  Value("123/4567")},
        ClickCase{"TextAfterItsLastCharacter", Value(padded("Abc", 10)), nullptr, false, "de", padded("Abcde", 10),
                  Value(padded("Abcde", 10))},
        ClickCase{"TextAfterItsLastCharacterInsert", Value(padded("Abc", 10)), nullptr, true, "de",
                  padded("Abcde", 10), Value(padded("Abcde", 10))},
        ClickCase{"Number", Value::num(0, 7, 2), "9999.99", false, "12,5", "  12,50", Value::num(12.5, 7, 2)}));

class Click : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeStandardWindow();
    }
    XbpGetPtr date() { return fields[2]; }
};

// A click before a literal (the dot of a date) puts the edit position and the shown caret
// on the next editable position, in both typing modes.
TEST_F(Click, OnALiteralTheCaretGoesToTheNextEditablePosition) {
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "insert" : "overwrite");
        XbpGet::setInsertMode(insert);
        startController(3);
        settle();
        ASSERT_TRUE(date()->hasInputFocus());
        ASSERT_EQ(date()->editBuffer(), "15.03.2024");
        run(ScriptedUser().clickAt(partFn(date()), {xBefore(date(), 3), 12}));
        EXPECT_EQ(date()->engine()->pos(), 4);
        EXPECT_EQ(date()->queryMarked(), std::make_pair(4, insert ? 4 : 5));
        run(ScriptedUser().type("07").key(xbeK_TAB));
        EXPECT_TRUE(bound[2]->value.exactEquals(dateOf(2024, 7, 15)));
        ctrl->destroy();
        ctrl.reset();
        bound[2]->value = dateOf(2024, 3, 15);
        date()->SetData();
    }
}

// A click into a filled field stays where it landed.
TEST_F(Click, InsideTheTextTheCaretStaysWhereTheClickPutIt) {
    startController(3);
    settle();
    run(ScriptedUser().clickAt(partFn(date()), {xBefore(date(), 7), 12}).type("19").key(xbeK_TAB));
    EXPECT_TRUE(bound[2]->value.exactEquals(dateOf(1924, 3, 15)));
}

}  // namespace
}  // namespace zev::editctl::testing

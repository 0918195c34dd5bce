// The editable browse column: in-cell editing with the keys of the browse, writing on row
// change, Esc, one edit at a time, mouse presses and the parent check.
#include <algorithm>
#include <functional>

#include "editctl/xbpgetcolumn.h"
#include "editctl_fixture.h"
#include "platform/rt/error.h"

namespace zev::editctl::testing {
namespace {

// An in-memory table of names and cities with the classic skipper; every write is logged.
struct Table {
    std::vector<std::vector<std::string>> rows;
    int pos = 0;
    std::vector<std::string> writes;  // "row:column=value"

    int size() const { return static_cast<int>(rows.size()); }
    int skip(int n) {
        const int target = std::clamp(pos + n, 0, size() - 1);
        const int moved = target - pos;
        pos = target;
        return moved;
    }
    Value link(int col) {
        return makeBlock([this, col](Args& a) {
            if (a.count() > 0) {
                rows[pos][col] = a[0].str();
                writes.push_back(std::to_string(pos + 1) + ":" + std::to_string(col + 1) + "=" + a[0].str());
            }
            return Value(rows[pos][col]);
        });
    }
};

class Column : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        for (int i = 1; i <= 20; ++i) table.rows.push_back({padded("Name" + std::to_string(i), 8), padded("Ort" + std::to_string(i), 8)});
        makeWindow({500, 400});
        browse = XbpPart::make<XbpBrowse>();
        browse->init(obj(area()), {}, pointValue({10, 10}), sizeValue({300, 200}));
        browse->skipBlock = makeBlock([this](Args& a) { return Value(table.skip(static_cast<int>(a[0].n()))); });
        browse->goTopBlock = makeBlock([this](Args&) { table.pos = 0; return Value(); });
        browse->goBottomBlock = makeBlock([this](Args&) { table.pos = table.size() - 1; return Value(); });
        browse->phyPosBlock = makeBlock([this](Args&) { return Value(table.pos + 1); });
        browse->create();
        for (int c = 0; c < 2; ++c) {
            auto col = XbpGetColumn::make(obj(browse));
            col->dataLink = table.link(c);
            browse->addColumn(col);
            columns.push_back(col);
        }
        // As the invoice editor does: the browse hands every key to its current column.
        browse->setSlot(Slot::Keyboard, makeBlock([this](Args& a) {
            columns[browse->colPos() - 1]->keyBoard(static_cast<int>(a[0].n()));
            return Value();
        }));
        browse->forceStable();
        SetAppFocus(browse);
        settle();
    }

    XbpGetPtr editor(int c) { return columns[c]->xbpGet(); }
    // The column whose editor has the focus, -1 for none.
    int editing() {
        for (int c = 0; c < 2; ++c)
            if (editor(c) && editor(c)->hasInputFocus()) return c;
        return -1;
    }

    Table table;
    XbpBrowsePtr browse;
    std::vector<XbpGetColumnPtr> columns;
};

TEST_F(Column, PrintableKeyOpensTheEditorWithJustThatCharacter) {
    keys({'K', 'a'});
    ASSERT_EQ(editing(), 0);
    EXPECT_EQ(editor(0)->editBuffer(), padded("Ka", 8));
    EXPECT_TRUE(columns[0]->active());
    EXPECT_EQ(XbpGetColumn::activeColumn().obj(), columns[0]);
    EXPECT_TRUE(table.writes.empty());
    // Leaving the row writes the changed cell and edits the row below in the same column.
    keys({xbeK_DOWN});
    EXPECT_EQ(table.writes, std::vector<std::string>{"1:1=" + padded("Ka", 8)});
    EXPECT_EQ(browse->rowPos(), 2);
    EXPECT_EQ(editing(), 0);
    EXPECT_EQ(editor(0)->editBuffer(), padded("Name2", 8));
}

TEST_F(Column, EnterOpensTheEditorAtTheStartAndMovesDownWhileEditing) {
    keys({xbeK_ENTER});
    ASSERT_EQ(editing(), 0);
    EXPECT_EQ(editor(0)->editBuffer(), padded("Name1", 8));
    EXPECT_EQ(editor(0)->engine()->pos(), 1);
    keys({'X', xbeK_ENTER});
    EXPECT_EQ(table.rows[0][0], padded("Xame1", 8));
    EXPECT_EQ(browse->rowPos(), 2);
    EXPECT_EQ(editing(), 0);
    // An unchanged cell is not written when the cursor leaves it.
    keys({xbeK_ENTER, xbeK_UP});
    EXPECT_EQ(table.writes.size(), 1u);
    EXPECT_EQ(browse->rowPos(), 2);
}

struct TabCase {
    const char* name;
    int startColumn;  // 1-based
    int startRow;
    int key;
    int column, row;  // cell edited afterwards
};
std::ostream& operator<<(std::ostream& os, const TabCase& c) { return os << c.name; }

class ColumnTabs : public Column, public ::testing::WithParamInterface<TabCase> {};

TEST_P(ColumnTabs, ContinueEditingInTheNextCell) {
    const TabCase& c = GetParam();
    for (int i = 1; i < c.startRow; ++i) browse->down();
    browse->setColPos(c.startColumn);
    browse->forceStable();
    keys({xbeK_ENTER, 'Z', c.key});
    EXPECT_EQ(browse->colPos(), c.column);
    EXPECT_EQ(browse->rowPos(), c.row);
    EXPECT_EQ(editing(), c.column - 1);
    EXPECT_FALSE(columns[c.startColumn - 1]->active() && c.column != c.startColumn);
    ASSERT_EQ(table.writes.size(), 1u);
    EXPECT_EQ(table.writes[0].substr(0, 4), std::to_string(c.startRow) + ":" + std::to_string(c.startColumn) + "=");
}

INSTANTIATE_TEST_SUITE_P(Keys, ColumnTabs,
                         ::testing::Values(TabCase{"TabToTheRight", 1, 1, xbeK_TAB, 2, 1},
                                           TabCase{"TabInTheLastColumn", 2, 1, xbeK_TAB, 1, 2},
                                           TabCase{"ShiftTabToTheLeft", 2, 3, xbeK_SH_TAB, 1, 3},
                                           TabCase{"ShiftTabInTheFirstColumn", 1, 3, xbeK_SH_TAB, 2, 2}));

TEST_F(Column, EscUndoesAndClosesTheEditor) {
    keys({'Q', 'q', xbeK_ESC});
    EXPECT_FALSE(columns[0]->active());
    EXPECT_TRUE(XbpGetColumn::activeColumn().isNil());
    EXPECT_FALSE(editor(0)->isVisible());
    EXPECT_EQ(focusPart(), browse);
    EXPECT_EQ(table.rows[0][0], padded("Name1", 8));
    EXPECT_TRUE(table.writes.empty());
    // Idle again: the browse's own keys move it, the next printable key opens the editor.
    keys({xbeK_DOWN, 'W'});
    EXPECT_EQ(browse->rowPos(), 2);
    EXPECT_EQ(editor(0)->editBuffer(), padded("W", 8));
}

TEST_F(Column, GivingUpTheFocusAloneWritesNothing) {
    keys({'Q'});
    auto other = XbpGet::make(obj(area()), {}, pointValue({350, 10}), sizeValue({100, 24}));
    other->dataLink = makeBlock([](Args&) { return Value("x"); });
    other->create();
    SetAppFocus(other);
    settle();
    EXPECT_TRUE(table.writes.empty());
    EXPECT_TRUE(columns[0]->active());
}

// Wherever the editor goes from a cell holding a typed value, the value is written into that
// cell's row, once; the edit then runs on where the way leads (or ends).
class ColumnLeaves;
struct LeaveCase {
    const char* name;
    std::function<void(ColumnLeaves&)> leave;
    int editingAfter;  // column edited afterwards, -1 none
    int rowAfter;
};
std::ostream& operator<<(std::ostream& os, const LeaveCase& c) { return os << c.name; }

class ColumnLeaves : public Column, public ::testing::WithParamInterface<LeaveCase> {
public:
    using Column::keys;
    using Column::settle;
    void clickCell(int col, int row) {
        const Value r = columns[col]->dataArea()->cellRect(row);
        run(ScriptedUser().clickAt(partFn(columns[col]->dataArea()), XbpPoint{10, static_cast<int>(r.at(2).n()) + 3}));
    }
    XbpGetColumn& column(int c) { return *columns[c]; }
};

TEST_P(ColumnLeaves, TheTypedValueIsWrittenIntoItsRow) {
    keys({xbeK_DOWN, 'Q'});
    ASSERT_TRUE(table.writes.empty());
    GetParam().leave(*this);
    EXPECT_EQ(table.writes, std::vector<std::string>{"2:1=" + padded("Q", 8)});
    EXPECT_EQ(editing(), GetParam().editingAfter);
    EXPECT_EQ(browse->rowPos(), GetParam().rowAfter);
    // The editor left the cell: nothing more is written for it.
    columns[0]->endRead();
    columns[1]->endRead();
    EXPECT_EQ(table.writes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ColumnLeaves,
    ::testing::Values(LeaveCase{"Down", [](ColumnLeaves& t) { t.keys({xbeK_DOWN}); }, 0, 3},
                      LeaveCase{"Tab", [](ColumnLeaves& t) { t.keys({xbeK_TAB}); }, 1, 2},
                      LeaveCase{"ClickOnAnotherRow", [](ColumnLeaves& t) { t.clickCell(0, 5); }, 0, 5},
                      LeaveCase{"ClickInAnotherColumnOfTheRow", [](ColumnLeaves& t) { t.clickCell(1, 2); }, 1, 2},
                      LeaveCase{"ClickInAnotherColumnAndRow", [](ColumnLeaves& t) { t.clickCell(1, 4); }, 1, 4},
                      LeaveCase{"AnEditStartedInAnotherColumn",
                                [](ColumnLeaves& t) {
                                    t.column(1).read(2);
                                    t.settle();
                                },
                                1, 2},
                      LeaveCase{"EndRead", [](ColumnLeaves& t) { t.column(0).endRead(); }, -1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Column, EndReadAfterEscOrWithoutATypedValueWritesNothing) {
    keys({'Q', xbeK_ESC});
    columns[0]->endRead();
    keys({xbeK_ENTER});
    columns[0]->endRead();
    EXPECT_TRUE(table.writes.empty());
    EXPECT_FALSE(columns[0]->active());
    EXPECT_TRUE(XbpGetColumn::activeColumn().isNil());
    EXPECT_EQ(focusPart(), browse);
}

TEST_F(Column, MousePressOnAnotherRowOpensTheEditorThere) {
    const Value r = columns[0]->dataArea()->cellRect(4);
    const XbpPoint inRow4{10, static_cast<int>(r.at(2).n()) + 3};
    run(ScriptedUser().clickAt(partFn(columns[0]->dataArea()), inRow4));
    EXPECT_EQ(browse->rowPos(), 4);
    EXPECT_EQ(editing(), 0);
    EXPECT_EQ(editor(0)->editBuffer(), padded("Name4", 8));
    // On the current row the press opens it at once.
    keys({xbeK_ESC});
    run(ScriptedUser().clickAt(partFn(columns[0]->dataArea()), inRow4));
    EXPECT_EQ(editing(), 0);
}

TEST_F(Column, EditorLiesOverTheCellAndFollowsAResize) {
    keys({xbeK_DOWN, xbeK_ENTER});
    auto cellOfRow2 = [&] {
        const Value r = columns[0]->dataArea()->cellRect(2);
        return std::pair{XbpPoint{int(r.at(1).n()), int(r.at(2).n())},
                         XbpSize{int(r.at(3).n() - r.at(1).n()), int(r.at(4).n() - r.at(2).n())}};
    };
    const auto before = cellOfRow2();
    EXPECT_EQ(editor(0)->currentPos(), before.first);
    EXPECT_EQ(editor(0)->currentSize(), before.second);
    // A taller browse: counted from the bottom, the row's cell stands higher now.
    browse->setSize({300, 260});
    settle();
    const auto after = cellOfRow2();
    ASSERT_NE(after.first, before.first);
    EXPECT_EQ(editor(0)->currentPos(), after.first);
    EXPECT_EQ(editor(0)->currentSize(), after.second);
    EXPECT_EQ(editing(), 0);
    EXPECT_TRUE(editor(0)->isVisible());
}

TEST_F(Column, AltF4PostsACloseToTheApplicationWindow) {
    int closes = 0;
    dlg->setSlot(Slot::Close, makeBlock([&](Args&) {
        ++closes;
        return Value();
    }));
    keys({xbeK_ENTER});
    EXPECT_TRUE(columns[0]->keyBoard(xbeK_ALT_F4));
    settle();
    EXPECT_EQ(closes, 1);
}

TEST_F(Column, ColumnOutsideABrowseIsAnError) {
    std::string error;
    ErrorHandler old = setErrorHandler([&](const ErrorInfo& e) {
        error = e.description;
        return Value();
    });
    auto col = XbpGetColumn::make(obj(area()));
    col->create();
    setErrorHandler(old);
    EXPECT_EQ(error, "Illegal parent defined for XbpGetColumn");
}

}  // namespace
}  // namespace zev::editctl::testing

namespace zev::editctl::testing {
namespace {

// A whole number in a grid cell edited with the keys of an entry field, and the same keys in
// an entry field: at the end of the number (End) BackSpace takes the last digit and typed
// digits are appended, as at the end of any entry field; a first key replaces the number.
struct NumberKeys {
    const char* name;
    double before;
    std::vector<int> keys;
    double after;
};

class NumberCell : public EditTest, public ::testing::WithParamInterface<NumberKeys> {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeWindow({500, 400});
        cell = std::make_shared<Bound>();
        cell->value = Value::num(GetParam().before, 6, 0);
        browse = XbpPart::make<XbpBrowse>();
        browse->init(obj(area()), {}, pointValue({10, 10}), sizeValue({300, 150}));
        browse->skipBlock = makeBlock([](Args&) { return Value(0); });
        browse->goTopBlock = makeBlock([](Args&) { return Value(); });
        browse->goBottomBlock = makeBlock([](Args&) { return Value(); });
        browse->phyPosBlock = makeBlock([](Args&) { return Value(1); });
        browse->create();
        column = XbpGetColumn::make(obj(browse));
        column->dataLink = linkTo(cell);
        column->bufferLength = Value(6);  // as the batch entry's order number
        browse->addColumn(column);
        browse->setSlot(Slot::Keyboard, makeBlock([this](Args& a) {
            column->keyBoard(static_cast<int>(a[0].n()));
            return Value();
        }));
        browse->forceStable();
        SetAppFocus(browse);
        settle();
    }
    BoundPtr cell;
    XbpBrowsePtr browse;
    XbpGetColumnPtr column;
};

TEST_P(NumberCell, EditKeysWorkAsInAnEntryField) {
    const NumberKeys& c = GetParam();
    const Value r = column->dataArea()->cellRect(1);
    run(ScriptedUser().clickAt(partFn(column->dataArea()),
                               {static_cast<int>(r.at(1).n()) + 3, static_cast<int>(r.at(2).n()) + 3}));
    ASSERT_TRUE(column->xbpGet() && column->xbpGet()->hasInputFocus());
    keys(c.keys);
    column->endRead();
    EXPECT_EQ(cell->value.isNum() ? cell->value.n() : -1, c.after) << "cell";

    auto field = addField(Value::num(c.before, 6, 0));
    field->setBufferLength(6);
    field->SetData();
    run(ScriptedUser().clickAt(partFn(field), {5, 5}));
    keys(c.keys);
    field->GetData();
    EXPECT_EQ(bound.back()->value.isNum() ? bound.back()->value.n() : -1, c.after) << "entry field";
}

INSTANTIATE_TEST_SUITE_P(
    Column, NumberCell,
    ::testing::Values(NumberKeys{"EndBackSpaceThenDigits", 1, {xbeK_END, xbeK_BS, '1', '0', '4', '6'}, 1046},
                      NumberKeys{"TwoBackSpaces", 45, {xbeK_END, xbeK_BS, xbeK_BS, '7'}, 7},
                      NumberKeys{"EndThenADigit", 12345, {xbeK_END, '9'}, 123459},
                      NumberKeys{"AFullNumberTakesNoMoreDigits", 123456, {xbeK_END, '7'}, 123456},
                      NumberKeys{"AFirstKeyReplacesTheNumber", 1045, {'1', '0', '4', '6'}, 1046}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zev::editctl::testing

// The record browse as a window: cells read through the columns' data links, cell geometry,
// keys and clicks, the cursor calls to hiliteRow, column presentation codes, colour blocks,
// horizontal panning and the scroll bar over the position blocks.
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbrowse.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

// An in-memory table: names and amounts, with the classic skipper.
struct Table {
    std::vector<std::string> names;
    std::vector<double> amounts;
    int pos = 0;

    explicit Table(int n) {
        for (int i = 1; i <= n; ++i) {
            names.push_back("Name " + std::to_string(i));
            amounts.push_back(i % 3 == 0 ? -i * 1.5 : i * 1.5);
        }
    }
    int size() const { return static_cast<int>(names.size()); }
    int skip(int n) {
        if (size() == 0) return 0;
        const int target = std::clamp(pos + n, 0, size() - 1);
        const int moved = target - pos;
        pos = target;
        return moved;
    }
};

// A column that records the cursor calls it gets, with the record current at that moment.
class RecordingColumn : public XbpColumn {
public:
    std::vector<std::string>* log = nullptr;
    Table* table = nullptr;
    std::string tag;
    void hiliteRow(int row, bool on, bool frame, bool repaint) override {
        if (log)
            log->push_back(tag + (on ? " on " : " off ") + std::to_string(row) + "@" +
                           std::to_string(table->pos + 1));
        XbpColumn::hiliteRow(row, on, frame, repaint);
    }
};

class Browse : public XbpTest {
protected:
    Table table{100};
    std::vector<std::string> log;

    XbpBrowsePtr makeBrowse(XbpSize size = {300, 200}) {
        dialog = makeDialog({0, 0}, {500, 400});
        auto b = XbpPart::make<XbpBrowse>();
        b->init(obj(dialog->drawingArea()), {}, pointValue({10, 10}), sizeValue(size));
        b->skipBlock = makeBlock([this](Args& a) { return Value(table.skip(static_cast<int>(a[0].n()))); });
        b->goTopBlock = makeBlock([this](Args&) { table.pos = 0; return Value(); });
        b->goBottomBlock = makeBlock([this](Args&) { table.pos = std::max(0, table.size() - 1); return Value(); });
        b->phyPosBlock = makeBlock([this](Args&) { return Value(table.pos + 1); });
        b->posBlock = makeBlock([this](Args&) { return Value(table.size() < 2 ? 0 : table.pos * 100 / (table.size() - 1)); });
        b->goPosBlock = makeBlock([this](Args& a) {
            table.pos = static_cast<int>(a[0].n() * (table.size() - 1) / 100);
            return Value();
        });
        b->create();
        return b;
    }

    std::shared_ptr<RecordingColumn> addColumn(const XbpBrowsePtr& b, const std::string& tag, bool amount,
                                               int width = 0) {
        auto c = std::make_shared<RecordingColumn>();
        std::vector<Value> pp{Value::array({Value(XBP_PP_COL_HA_CAPTION), Value(tag)}),
                              Value::array({Value(XBP_PP_COL_FA_CAPTION), Value("Summe")})};
        if (width > 0) pp.push_back(Value::array({Value(XBP_PP_COL_DA_COLWIDTH), Value(width)}));
        c->init(obj(b), {}, {}, {}, Value::array(pp));
        c->log = &log;
        c->table = &table;
        c->tag = tag;
        if (amount) c->dataLink = makeBlock([this](Args&) { return Value::num(table.amounts[table.pos], 8, 2); });
        else c->dataLink = makeBlock([this](Args&) { return Value(table.names[table.pos]); });
        b->addColumn(c);
        return c;
    }

    std::shared_ptr<XbpDialog> dialog;
};

TEST_F(Browse, ShowsTheRowsFromTheCurrentRecord) {
    table.pos = 4;
    auto b = makeBrowse();
    auto name = addColumn(b, "Name", false);
    auto amount = addColumn(b, "Betrag", true);
    b->forceStable();
    const int dataH = name->dataArea()->currentSize().h;
    EXPECT_GT(b->headingHeight(), 0);
    EXPECT_GT(b->footerHeight(), 0);
    EXPECT_EQ(dataH + b->headingHeight() + b->footerHeight(), name->currentSize().h);
    EXPECT_EQ(b->rowCount(), dataH / name->layoutRowHeight());
    EXPECT_EQ(b->rowPos(), 1);
    EXPECT_EQ(name->cell(1).text, "Name 5");
    EXPECT_EQ(name->cell(2).text, "Name 6");
    EXPECT_EQ(amount->cell(1).text, "    7.50");
    EXPECT_TRUE(amount->cell(1).right);
    EXPECT_EQ(b->rowPhyPos(2), 6);
    EXPECT_EQ(table.pos, 4);
}

// A character value padded with blanks (a field's value) makes its column wide enough for as
// many average characters as the field has, not only for the letters of the first value.
TEST_F(Browse, APaddedValueKeepsRoomForTheWholeField) {
    for (std::string& n : table.names) n = (n + std::string(45, ' ')).substr(0, 45);
    auto b = makeBrowse({700, 200});
    auto name = addColumn(b, "Name", false);
    b->forceStable();
    const QFontMetrics fm(name->qfont());
    EXPECT_GE(name->width(), 45 * fm.averageCharWidth());
    EXPECT_GE(name->width(), fm.horizontalAdvance("Trauerfeier: Ausgestaltung und Begleitung"));
}

TEST_F(Browse, AColumnIsAsWideAsItsFooter) {
    for (std::string& n : table.names) n = "x";
    auto b = makeBrowse();
    auto narrow = addColumn(b, "A", false);
    b->forceStable();
    EXPECT_GE(narrow->width(), QFontMetrics(narrow->qfont()).horizontalAdvance("Summe"));
}

TEST_F(Browse, CellGeometryFromTheLowerLeft) {
    auto b = makeBrowse();
    auto name = addColumn(b, "Name", false, 120);
    b->forceStable();
    auto area = name->dataArea();
    const int h = area->currentSize().h, rowH = name->layoutRowHeight();
    EXPECT_EQ(name->width(), 120);
    Value r1 = area->cellRect(1);
    ASSERT_TRUE(r1.isArray());
    EXPECT_EQ(r1.at(1).n(), 0);
    EXPECT_EQ(r1.at(2).n(), h - rowH);
    EXPECT_EQ(r1.at(3).n(), 120);
    EXPECT_EQ(r1.at(4).n(), h);
    Value r3 = area->cellRect(3);
    EXPECT_EQ(r3.at(4).n(), h - 2 * rowH);
    EXPECT_TRUE(area->cellRect(0).isNil());
    EXPECT_EQ(area->cellFromPos({5, h - 2 * rowH - rowH / 2}), 3);
    EXPECT_EQ(area->cellFromPos({5, h - 1}), 1);
    EXPECT_EQ(area->cellFromPos({500, 5}), 0);
    // The data area's cell 1 lies right under the heading, in Qt coordinates too.
    EXPECT_EQ(area->widget()->mapTo(name->widget(), QPoint(0, 0)).y(), b->headingHeight());
}

TEST_F(Browse, KeysMoveTheCursorAndTheSource) {
    auto b = makeBrowse();
    addColumn(b, "Name", false);
    addColumn(b, "Betrag", true);
    b->forceStable();
    for (int i = 0; i < 3; ++i) b->keyboard(xbeK_DOWN);
    EXPECT_EQ(b->rowPos(), 4);
    EXPECT_EQ(table.pos, 3);
    b->keyboard(xbeK_END);
    EXPECT_EQ(b->colPos(), 2);
    b->keyboard(xbeK_CTRL_PGDN);
    EXPECT_EQ(table.pos, 99);
    EXPECT_EQ(b->rowPos(), b->rowCount());
    b->keyboard(xbeK_DOWN);
    EXPECT_TRUE(b->hitBottom());
    b->keyboard(xbeK_CTRL_PGUP);
    b->keyboard(xbeK_UP);
    EXPECT_TRUE(b->hitTop());
    EXPECT_EQ(table.pos, 0);
}

TEST_F(Browse, KeyboardSlotRunsBeforeTheDefault) {
    auto b = makeBrowse();
    addColumn(b, "Name", false);
    b->forceStable();
    int seenRow = 0;
    b->setSlot(Slot::Keyboard, makeBlock([&](Args&) {
                   seenRow = b->rowPos();
                   return Value();
               }));
    b->handleEvent(xbeP_Keyboard, Value(xbeK_DOWN), Value());
    EXPECT_EQ(seenRow, 1);
    EXPECT_EQ(b->rowPos(), 2);
}

TEST_F(Browse, CursorLeavesTheOldCellOnItsRecordAndEntersTheNewOne) {
    auto b = makeBrowse();
    addColumn(b, "A", false);
    addColumn(b, "B", true);
    b->forceStable();
    log.clear();
    b->down();
    b->forceStable();
    EXPECT_EQ(log, (std::vector<std::string>{"A off 1@1", "A on 2@2"}));
    log.clear();
    b->right();
    b->forceStable();
    EXPECT_EQ(log, (std::vector<std::string>{"A off 2@2", "B on 2@2"}));
    log.clear();
    b->cursorMode = XBPBRW_CURSOR_ROW;
    b->down();
    b->forceStable();
    // Row mode: every column's cell (the leaving call still went to the cell that had it).
    EXPECT_EQ(log, (std::vector<std::string>{"A off 2@2", "B off 2@2", "A on 3@3", "B on 3@3"}));
}

TEST_F(Browse, AClickMovesTheCursorToTheCell) {
    auto b = makeBrowse();
    auto a = addColumn(b, "A", false);
    auto c2 = addColumn(b, "B", true);
    b->forceStable();
    int rowInSlot = -1;
    c2->dataArea()->setSlot(Slot::LbDown, makeBlock([&](Args& args) {
                               rowInSlot = c2->dataArea()->cellFromPos(pointOf(args[0]));
                               EXPECT_EQ(b->rowPos(), 1);  // the slot runs before the move
                               return Value();
                           }));
    Value r = c2->dataArea()->cellRect(3);
    XbpPoint mid{static_cast<int>(r.at(1).n() + r.at(3).n()) / 2, static_cast<int>(r.at(2).n() + r.at(4).n()) / 2};
    sendNativeClick(c2->dataArea(), mid);
    drain();
    EXPECT_EQ(rowInSlot, 3);
    EXPECT_EQ(b->rowPos(), 3);
    EXPECT_EQ(b->colPos(), 2);
    EXPECT_EQ(table.pos, 2);
    EXPECT_EQ(focusPart(), b);
}

TEST_F(Browse, EnterAndDoubleClickSelectTheRow) {
    auto b = makeBrowse();
    addColumn(b, "A", false);
    b->forceStable();
    drain();
    b->keyboard(xbeK_ENTER);
    auto seen = drain();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().nEvent, xbeP_ItemSelected);
    EXPECT_EQ(seen.back().target, b);
}

TEST_F(Browse, ColumnPresentationCodesAndColourBlock) {
    auto b = makeBrowse();
    auto c = std::make_shared<XbpColumn>();
    const std::vector<std::pair<int, Value>> pairs = {
        {123, Value("Betrag")}, {101, Value(1)}, {102, Value(0)}, {103, Value(0)},
        {104, Value(8)}, {115, Value(515)}, {114, Value(18)}, {116, Value(80)},
        {111, Value(2)}, {112, Value(1)}, {113, Value(2)}, {104, Value(-32.0)}};
    std::vector<Value> pp;
    for (const auto& [code, v] : pairs) pp.push_back(Value::array({Value(code), v}));
    c->init(obj(b), {}, {}, {}, Value::array(pp));
    c->dataLink = makeBlock([this](Args&) { return Value::num(table.amounts[table.pos], 8, 2); });
    c->colorBlock = makeBlock([](Args& a) {
        return a[0].n() < 0 ? Value::array({Value(3), Value()}) : Value::array({Value(), Value()});
    });
    b->addColumn(c);
    b->forceStable();
    EXPECT_EQ(c->headingText(), "Betrag");
    EXPECT_EQ(c->width(), 80);
    EXPECT_GE(c->layoutRowHeight(), 18);
    EXPECT_EQ(c->presParamValue(104).n(), -32);  // a repeated code keeps its last value
    EXPECT_FALSE(c->cell(1).hasFg);              // 1.50
    EXPECT_TRUE(c->cell(3).hasFg);               // -4.50
    EXPECT_EQ(c->cell(3).fg, 3);
    EXPECT_FALSE(c->cell(3).hasBg);
    EXPECT_EQ(b->footerHeight(), 0);  // no footer text: no footer row
}

TEST_F(Browse, PansToTheCurrentColumn) {
    auto b = makeBrowse({300, 200});
    std::vector<std::shared_ptr<RecordingColumn>> cols;
    for (int i = 0; i < 6; ++i) cols.push_back(addColumn(b, "C" + std::to_string(i + 1), false, 100));
    b->forceStable();
    bool hsbShown = false;
    for (QScrollBar* sb : b->widget()->findChildren<QScrollBar*>())
        hsbShown = hsbShown || (sb->orientation() == Qt::Horizontal && sb->isVisibleTo(b->widget()));
    EXPECT_TRUE(hsbShown);
    b->lastCol();
    b->forceStable();
    EXPECT_EQ(b->colPos(), 6);
    const int hostW = b->clientWidget()->width();
    EXPECT_EQ(b->hOffset(), 600 - hostW);
    EXPECT_EQ(cols[5]->currentPos().x + 100, hostW);
    b->firstCol();
    b->forceStable();
    EXPECT_EQ(b->hOffset(), 0);
    EXPECT_EQ(cols[0]->currentPos().x, 0);
    b->panEnd();
    EXPECT_EQ(b->hOffset(), 600 - hostW);
}

TEST_F(Browse, VerticalScrollBarFollowsThePosition) {
    auto b = makeBrowse();
    addColumn(b, "A", false);
    b->goBottom();
    b->forceStable();
    QScrollBar* vsb = nullptr;
    for (QScrollBar* sb : b->widget()->findChildren<QScrollBar*>())
        if (sb->orientation() == Qt::Vertical) vsb = sb;
    ASSERT_NE(vsb, nullptr);
    EXPECT_TRUE(vsb->isVisibleTo(b->widget()));
    EXPECT_EQ(vsb->value(), 100);
    vsb->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(table.pos, 0);
    EXPECT_EQ(vsb->value(), 0);
    vsb->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(table.pos, 1);
}

TEST_F(Browse, MessagesFromCodeStabiliseWhileTheProgramWaits) {
    auto b = makeBrowse();
    auto a = addColumn(b, "A", false);
    b->forceStable();
    table.pos = 49;  // moved by the program
    b->refreshAll();
    EXPECT_FALSE(b->stable());
    drain();
    EXPECT_TRUE(b->stable());
    EXPECT_EQ(a->cell(1).text, "Name 50");
    EXPECT_EQ(table.pos, 49);
}

// The caption is a line at the top of the browse's own rectangle: the columns and the scroll
// bar start below it, fewer rows fit, and an empty caption gives the height back.
TEST_F(Browse, CaptionIsALineAboveTheColumns) {
    using namespace zev::literals;
    auto b = makeBrowse();
    auto name = addColumn(b, "Name", false);
    b->forceStable();
    const int rowsWithout = b->rowCount();
    EXPECT_EQ(b->captionHeight(), 0);

    ObjectPtr(b)->set("caption", Value("Einträge"_cp));
    b->forceStable();
    EXPECT_EQ(b->caption(), "Einträge"_cp);
    const int capH = b->captionHeight();
    ASSERT_GT(capH, 0);
    QLabel* label = b->widget()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisibleTo(b->widget()));
    EXPECT_EQ(label->text(), QString::fromUtf8("Einträge"));
    EXPECT_EQ(label->geometry(), QRect(0, 0, b->widget()->width(), capH));
    // The heading of the first column starts right under the caption line.
    EXPECT_EQ(name->widget()->mapTo(b->widget(), QPoint(0, 0)).y(), capH);
    QScrollBar *vsb = nullptr, *hsb = nullptr;
    for (QScrollBar* sb : b->widget()->findChildren<QScrollBar*>())
        (sb->orientation() == Qt::Vertical ? vsb : hsb) = sb;
    ASSERT_TRUE(vsb && hsb);
    EXPECT_FALSE(hsb->isVisibleTo(b->widget()));  // one narrow column: nothing to pan
    EXPECT_EQ(vsb->geometry().top(), capH);
    EXPECT_EQ(name->currentSize().h, b->widget()->height() - capH);
    EXPECT_EQ(b->rowCount(), (name->dataArea()->currentSize().h) / name->layoutRowHeight());
    EXPECT_LT(b->rowCount(), rowsWithout);

    b->setCaption("");
    b->forceStable();
    EXPECT_FALSE(label->isVisibleTo(b->widget()));
    EXPECT_EQ(b->captionHeight(), 0);
    EXPECT_EQ(b->rowCount(), rowsWithout);
}

TEST_F(Browse, ReachableFromExpressions) {
    auto b = makeBrowse();
    auto a = addColumn(b, "A", false);
    ObjectPtr o = b;
    EXPECT_TRUE(o->isDerivedFrom("XbpBrowse"));
    EXPECT_TRUE(ObjectPtr(a)->isDerivedFrom("XbpColumn"));
    o->send("forceStable");
    o->send("down");
    o->send("forceStable");
    EXPECT_EQ(o->get("rowPos").n(), 2);
    EXPECT_EQ(o->get("colCount").n(), 1);
    Value col = o->send("getColumn", {Value(1)});
    Value area = col.obj()->get("dataArea");
    Value rect = area.obj()->send("cellRect", {Value(2)});
    ASSERT_TRUE(rect.isArray());
    EXPECT_EQ(area.obj()->send("cellFromPos", {Value::array({rect.at(1), rect.at(2)})}).n(), 2);
    o->set("cursorMode", Value(3));
    EXPECT_EQ(b->cursorMode, 3);
}

}  // namespace
}  // namespace zev::xbp::testing

namespace zev::xbp::testing {
namespace {

// An error of a data link met while Qt stabilises the browse on its own is raised in the
// program's next call to the browse, not thrown through Qt.
TEST_F(Browse, ErrorInADeferredStabilisationReachesTheProgram) {
    auto b = makeBrowse();
    auto a = addColumn(b, "A", false);
    b->forceStable();
    bool fail = true;
    a->dataLink = makeBlock([&](Args&) -> Value {
        if (fail) throw std::runtime_error("Feld fehlt");
        return Value("x");
    });
    b->refreshAll();
    bool raised = false;
    try {
        drain();  // the stabilisation runs while the program waits
        b->forceStable();
    } catch (const std::runtime_error&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    fail = false;
    b->refreshAll();
    EXPECT_NO_THROW(b->forceStable());
    EXPECT_EQ(a->cell(1).text, "x");
}

}  // namespace
}  // namespace zev::xbp::testing

// The generic browse form and the generic edit form over a real table.
#include <QScrollArea>
#include <QTemporaryDir>

#include <unistd.h>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include <QFontMetrics>
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpsle.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using namespace zev::literals;

class AppForms : public XbpTest {
protected:
    void SetUp() override {
        XbpTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        char buf[4096];
        old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(::chdir(dir_.path().toLocal8Bit().constData()), 0);
        rdd::installTableEngine();
        auto& ws = rdd::workspace();
        ws.closeAll();
        rdd::DbfFile::create("kunden.dbf", rdd::DbfStructure::make({{"NAME", 'C', 12, 0}, {"BETRAG", 'N', 8, 2}},
                                                                    "kunden.dbf"));
        ws.select(1);
        ASSERT_TRUE(ws.use(false, "kunden", "", false));
        for (int i = 1; i <= 30; ++i) {
            area().append();
            area().gather({Value("Kunde " + std::to_string(i)), Value::num(i * 1.5, 8, 2)});
        }
        area().goTop();
        dlg = makeDialog({0, 0}, {500, 400});
    }
    void TearDown() override {
        XbpTest::TearDown();
        rdd::workspace().closeAll();
        [[maybe_unused]] int rc = ::chdir(old_.c_str());
    }
    static rdd::WorkArea& area() { return rdd::workspace().current(); }

    std::shared_ptr<AppBrowse> browse() {
        Value b = Functions::call("AppBrowseNew",
                                  {obj(dlg->drawingArea()), Value("TOP"), Value::array({Value(95), Value(100)}),
                                   Value::array({Value::array({Value(15), Value("8.Arial")})})});
        auto p = std::dynamic_pointer_cast<AppBrowse>(b.obj());
        p->fieldDef("NAME", Value(), false, 12,
                    Value::array({Value::array({Value(2), Value(3)}), Value::array({Value(50), Value("Name")})}));
        p->fieldDef("BETRAG", Value(), true, 6, Value::array({Value::array({Value(50), Value("Betrag")})}));
        p->display();
        return p;
    }

    std::shared_ptr<XbpDialog> dlg;
    QTemporaryDir dir_;
    std::string old_;
};

TEST_F(AppForms, BrowseIsDockedAtTheTopInPercentOfTheParent) {
    auto b = browse();
    const XbpSize area = dlg->drawingArea()->currentSize();
    const int width = area.w * 95 / 100;
    EXPECT_EQ(b->currentSize(), (XbpSize{width, area.h}));
    EXPECT_EQ(b->currentPos(), (XbpPoint{(area.w - width) / 2, 0}));
    EXPECT_EQ(b->colCount(), 2);
    EXPECT_EQ(b->getColumn(1)->headingText(), "Name");
    EXPECT_EQ(b->getColumn(1)->colorFG(), 3);
}

TEST_F(AppForms, BrowseFollowsRecordMovesMadeByCode) {
    auto b = browse();
    drain();
    EXPECT_EQ(b->rowPhyPos(b->rowPos()), 1);
    area().goTo(17);
    drain();
    EXPECT_EQ(b->rowPhyPos(b->rowPos()), 17);
    EXPECT_EQ(area().recNo(), 17u);
}

TEST_F(AppForms, KeysMoveTheRecordAndEnterSelects) {
    auto b = browse();
    SetAppFocus(b);
    drain();
    ScriptedUser u;
    u.key(xbeK_DOWN).key(xbeK_DOWN).key(xbeK_ENTER).install();
    bool selected = false;
    for (auto& e : drain()) selected = selected || (e.nEvent == xbeP_ItemSelected && e.target == b);
    EXPECT_TRUE(selected);
    EXPECT_EQ(area().recNo(), 3u);
}

// A pick list gives narrow character widths; headings, dates and numbers still show whole.
TEST_F(AppForms, ColumnsAreAsWideAsTheirHeadingAndTheirValues) {
    auto& ws = rdd::workspace();
    rdd::DbfFile::create("faelle.dbf", rdd::DbfStructure::make({{"AUFTRNR", 'C', 6, 0}, {"GESTORBEN", 'D', 8, 0},
                                                                 {"SUMME", 'N', 12, 2}},
                                                                "faelle.dbf"));
    ws.select(2);
    ASSERT_TRUE(ws.use(false, "faelle", "", false));
    area().append();
    area().gather({Value("   123"), Value::date(makeDate(2020, 10, 20)), Value::num(98765.43, 12, 2)});
    area().append();
    area().gather({Value("   124"), Value::date(makeDate(2026, 12, 28)), Value::num(1.5, 12, 2)});
    area().goTop();
    auto b = XbpPart::make<AppBrowse>();
    b->setup(dlg->drawingArea(), "TOP", 95, 100, Value());
    const struct { const char* field; int chars; const char* heading; } cols[] = {
        {"AUFTRNR", 4, "Auftraggeber"}, {"GESTORBEN", 6, "Datum"}, {"SUMME", 3, "Betrag"}};
    for (const auto& c : cols)
        b->fieldDef(c.field, Value(), false, c.chars, Value::array({Value::array({Value(50), Value(c.heading)})}));
    b->display();
    drain();
    ASSERT_EQ(b->colCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        auto col = b->getColumn(i);
        const QFontMetrics fm(col->qfont());
        auto width = [&fm](const std::string& t) { return fm.horizontalAdvance(QString::fromStdU16String(toUtf16(t))); };
        SCOPED_TRACE(cols[i - 1].field);
        EXPECT_GE(col->width(), width(col->headingText()));
        for (int row = 1; row <= 2; ++row) {
            ASSERT_FALSE(col->cell(row).empty);
            EXPECT_GE(col->width(), width(col->cell(row).text)) << col->cell(row).text;
        }
    }
    EXPECT_EQ(b->getColumn(2)->cell(1).text.size(), std::string(dtoc(makeDate(2020, 10, 20))).size());
    b->destroy();
}

TEST_F(AppForms, BrowseWithoutFieldDefsShowsAllFields) {
    auto b = XbpPart::make<AppBrowse>();
    b->setup(dlg->drawingArea(), "TOP", 100, 100, Value());
    b->display();
    EXPECT_EQ(b->colCount(), 2);
    b->destroy();
    area().goTo(5);  // no client left that could be told
    EXPECT_TRUE(area().notifier().clients().empty());
}

TEST_F(AppForms, EditFormWritesTheChangedFieldsWithF10) {
    area().goTo(4);
    Value cls = Functions::call("AppEdit", {});
    Value form = cls.obj()->send("new", {obj(dlg->drawingArea())});
    auto edit = std::dynamic_pointer_cast<AppEdit>(form.obj());
    ASSERT_TRUE(edit);
    edit->create();
    ScriptedUser u;
    u.key(xbeK_CTRL_END)  // nothing special: stays in the first field
        .check([&] {
            auto first = std::dynamic_pointer_cast<XbpSLE>(focusPart());
            ASSERT_TRUE(first);
            EXPECT_EQ(first->editBuffer(), "Kunde 4     ");
            first->setData(Value("Müller"_cp));
        })
        .key(xbeK_TAB)
        .check([&] {
            auto second = std::dynamic_pointer_cast<XbpSLE>(focusPart());
            ASSERT_TRUE(second);
            EXPECT_EQ(second->editBuffer(), "    6.00");
            second->setData(Value("12,50"));
        })
        .key(xbeK_F10)
        .install();
    EXPECT_TRUE(edit->display());
    EXPECT_EQ(area().fieldGet(1).str(), "Müller      "_cp);
    EXPECT_DOUBLE_EQ(area().fieldGet(2).n(), 12.5);
}

TEST_F(AppForms, EditFormEscChangesNothing) {
    area().goTo(2);
    auto edit = XbpPart::make<AppEdit>();
    edit->init(obj(dlg->drawingArea()), {}, pointValue({0, 0}), sizeValue({500, 400}));
    edit->create();
    ScriptedUser u;
    u.type("X").key(xbeK_ESC).install();
    EXPECT_FALSE(edit->display());
    EXPECT_EQ(area().fieldGet(1).str(), "Kunde 2     ");
}

// A record with more fields than the form shows: every field Tab (or Shift+Tab) reaches is
// scrolled into view.
TEST_F(AppForms, EditFormScrollsTheFocusedFieldIntoView) {
    std::vector<rdd::DbfField> defs;
    for (int i = 1; i <= 25; ++i) defs.push_back({"F" + std::to_string(i), 'C', 10, 0});
    rdd::DbfFile::create("viele.dbf", rdd::DbfStructure::make(defs, "viele.dbf"));
    rdd::workspace().select(2);
    ASSERT_TRUE(rdd::workspace().use(false, "viele", "", false));
    area().append();
    auto edit = XbpPart::make<AppEdit>();
    edit->init(obj(dlg->drawingArea()), {}, pointValue({0, 0}), sizeValue({400, 200}));
    edit->create();
    auto* view = qobject_cast<QScrollArea*>(edit->widget())->viewport();
    std::vector<int> outOfView;
    auto inView = [&](int field) {
        QWidget* w = focusPart() ? focusPart()->widget() : nullptr;
        if (!w) return outOfView.push_back(-field);
        const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
        if (!view->rect().contains(r)) outOfView.push_back(field);
    };
    ScriptedUser u;
    for (int i = 2; i <= 25; ++i) u.key(xbeK_TAB).check([&, i] { inView(i); });
    for (int i = 24; i >= 1; --i) u.key(xbeK_SH_TAB).check([&, i] { inView(i); });
    u.key(xbeK_ESC).install();
    edit->display();
    EXPECT_EQ(outOfView, std::vector<int>{});
}

}  // namespace
}  // namespace zev::xbp::testing

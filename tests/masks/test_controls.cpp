// The bound controls with their arguments: pictures and bindings of MGetX, labels, MStatic's
// presentation rules, MMle's settings, MBrowse's navigation and notifications.
#include "mask_fixture.h"
#include "masks/data_links.h"
#include "masks/mbrowse.h"
#include "masks/mgetx.h"
#include "masks/mmle.h"
#include "masks/mstatic.h"
#include "platform/rt/block.h"

namespace zev::masks::test {
namespace {

class ControlTest : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        makeCustomers();
        openCustomers();
        dlg_ = makeDialog();
    }
    Value area() const { return Value(ObjectPtr(dlg_->drawingArea())); }

    MGetXPtr entry(const std::string& field, double nFa, const std::string& picture,
                   const std::string& label = {}, const Value& aPPTxt = {}, int nA = 1) {
        auto g = xbp::XbpPart::make<MGetX>();
        const int y = field.empty() ? 0 : fieldPosOf(field, 1);
        g->INIT(area(), Value(), xbp::pointValue({100, 10}), xbp::sizeValue({100, 20}), Value(), Value(),
                Value(y), Value(nFa), Value(true), Value(picture), Value(label), xbp::pointValue({10, 10}),
                xbp::sizeValue({80, 20}), aPPTxt, Value(nA));
        g->CREATE();
        return g;
    }

    OVDialogPtr dlg_;
};

TEST_F(ControlTest, EntryFieldPicturesFollowTypeAndLength) {
    struct Case {
        const char* field;
        double nFa;
        const char* picture;
        Value expect;
        const char* shown;
    };
    const Case cases[] = {
        {"UHR", 5, "", Value("99.99 Uhr"), " 9.30 Uhr"},
        {"UHR", 4, "", Value(), nullptr},
        {"UHR", 4, "99.9", Value("99.9"), " 9.3"},
        {"NAME", 20, "@!", Value(), "Meier"},  // a character field ignores the picture
        {"DATUM", 8, "", Value("DD.MM.YYYY"), nullptr},
    };
    for (const Case& c : cases) {
        auto g = entry(c.field, c.nFa, c.picture);
        EXPECT_TRUE(g->picture().exactEquals(c.expect)) << c.field << " " << c.nFa;
        if (c.shown) {
            EXPECT_EQ(rtrim(g->editBuffer()), c.shown) << c.field;
        }
        EXPECT_EQ(g->cargo.str(), c.field);
        EXPECT_TRUE(g->tabStop);
        EXPECT_EQ(g->group, xbp::XBP_WITHIN_GROUP);
    }
}

TEST_F(ControlTest, ArrayBindingEditsAnElementAndAnEmptyLabelMakesNoLabel) {
    const Value data = Value::array({Value("eins"), Value("zwei"), Value("drei")});
    const size_t before = dlg_->drawingArea()->childList().size();
    auto g = entry("", 10, "", "", data, 3);
    EXPECT_EQ(dlg_->drawingArea()->childList().size(), before + 1);
    EXPECT_EQ(g->value.str(), "drei");
    EXPECT_EQ(g->cargo.str(), "");
    evalBlock(g->dataLink, {Value("DREI")});
    EXPECT_EQ(data.at(3).str(), "DREI");

    auto labelled = entry("NAME", 20, "", "Name:");
    const auto& kids = dlg_->drawingArea()->childList();
    ASSERT_EQ(kids.size(), before + 3);
    auto label = std::dynamic_pointer_cast<MStatic>(kids[kids.size() - 2]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->caption().str(), "Name:");
    EXPECT_EQ(label->currentPos(), (xbp::XbpPoint{10, 10}));
}

TEST_F(ControlTest, FieldLinksReadAndWriteTheCurrentRecordOfTheirArea) {
    rdd::WorkArea& wa = rdd::workspace().area(1);
    const Value link = fieldLink(fieldPosOf("NAME", 1), 1);
    const Value upperLink = fieldLink(fieldPosOf("VORNAME", 1), 1, true);
    rdd::workspace().select(4);  // another area current: the links still use theirs
    EXPECT_EQ(rtrim(evalBlock(link).str()), "Meier");
    evalBlock(upperLink, {Value("klein")});
    EXPECT_EQ(rtrim(wa.fieldGet(wa.fieldPos("VORNAME")).str()), "KLEIN");
    EXPECT_EQ(rdd::workspace().currentArea(), 4);
    wa.skip(1);
    EXPECT_EQ(rtrim(evalBlock(link).str()), "Huber");  // no record is kept
}

TEST_F(ControlTest, StaticsTakeTheirPresentationFromTypeAndSetting) {
    vars::declarePublic("cColor", Value("W"));
    dlg_->drawingArea()->setColorBG(Value(12));
    auto text = xbp::XbpPart::make<MStatic>();
    text->Init(area(), Value(), Value(), Value(), Value(), Value(), Value(), Value("Text"));
    EXPECT_EQ(text->type, xbp::XBPSTATIC_TYPE_TEXT);
    EXPECT_EQ(text->options, 6);
    EXPECT_EQ(text->colorFG(), 1);
    EXPECT_EQ(text->colorBG(), 0);

    const Value pp = Value::array();
    for (int i = 0; i < 2; ++i) {
        auto box = xbp::XbpPart::make<MStatic>();
        box->Init(area(), Value(), Value(), Value(), pp, Value(), Value(2), Value("Box"));
        EXPECT_EQ(box->options, 1);
    }
    EXPECT_EQ(count(pp), 2u);
    EXPECT_EQ(pp.at(2).at(2).str(), "8.Arial kursiv");

    vars::assign("cColor", Value("D"));
    auto dark = xbp::XbpPart::make<MStatic>();
    dark->Init(area(), Value(), Value(), Value(), Value(), Value(), Value(1), Value("Text"));
    EXPECT_EQ(dark->colorBG(), 12);  // the parent's background
    EXPECT_EQ(dark->colorFG(), 7);
}

TEST_F(ControlTest, MemoFieldsLoadTheirFieldAndLeaveTabAlone) {
    auto m = xbp::XbpPart::make<MMle>();
    m->INIT(area(), Value(), xbp::pointValue({10, 10}), xbp::sizeValue({200, 60}), Value(), Value(),
            Value(fieldPosOf("NOTIZ", 1)), Value(10), Value(false), Value(""), Value(), Value(), Value(),
            Value(1));
    m->CREATE();
    EXPECT_EQ(m->editBuffer(), "Erste Notiz");
    EXPECT_EQ(m->cargo.str(), "NOTIZ");
    EXPECT_TRUE(m->ignoreTab);
    EXPECT_TRUE(m->wordWrap);
    EXPECT_FALSE(m->horizScroll);
    EXPECT_FALSE(m->tabStop);
    EXPECT_EQ(m->group, xbp::XBP_END_GROUP);
    EXPECT_TRUE(m->send("validate").l());
}

TEST_F(ControlTest, BrowseMovesItsOwnAreaAndStabilisesOnlyAfterMoves) {
    auto b = xbp::XbpPart::make<MBrowse>();
    b->INIT(area(), Value(), xbp::pointValue({10, 10}), xbp::sizeValue({300, 150}), Value(), Value(), Value(1));
    b->CREATE();
    b->addColumns(Value(ObjectPtr(b)), Value(), Value(fieldPosOf("NAME", 1)), Value(80), Value("Name"), Value(1));
    EXPECT_EQ(b->cursorMode, xbp::XBPBRW_CURSOR_ROW);
    EXPECT_EQ(b->getColumn(1)->headingText(), "Name");
    EXPECT_EQ(b->getColumn(1)->presParamValue(116).n(), 80);

    rdd::WorkArea& wa = rdd::workspace().area(1);
    rdd::workspace().select(4);
    evalBlock(b->goBottomBlock);
    EXPECT_EQ(wa.recNo(), 5u);
    EXPECT_EQ(evalBlock(b->skipBlock, {Value(3)}).n(), 0);  // at the last record nothing moves
    EXPECT_EQ(evalBlock(b->skipBlock, {Value(-2)}).n(), -2);
    EXPECT_EQ(evalBlock(b->phyPosBlock).n(), 3);
    EXPECT_EQ(evalBlock(b->lastPosBlock).n(), 100);
    EXPECT_EQ(rdd::workspace().currentArea(), 4);

    b->forceStable();
    b->down();
    b->notify(rdd::kDbNotification, Value(rdd::kNotifyBeforeMove), Value());
    EXPECT_FALSE(b->stable());
    b->notify(rdd::kDbNotification, Value(rdd::kNotifyMoved), Value());
    EXPECT_TRUE(b->stable());

    b->addGetColumns(Value(ObjectPtr(b)), Value(), Value(fieldPosOf("KZ", 1)), Value(40), Value("KZ"), Value(1));
    EXPECT_EQ(b->cursorMode, xbp::XBPBRW_CURSOR_CELL);
}

}  // namespace
}  // namespace zev::masks::test

// The mask window over the case mask: its own row vocabulary, the range with both bounds,
// button variables, and the single OK button of a window without mask rows.
#include "editctl/xbpget.h"
#include "mask_fixture.h"
#include "masks/data_links.h"
#include "masks/mgetx.h"
#include "masks/mmle.h"
#include "masks/mpbutton.h"
#include "masks/mstatic.h"
#include "masks/mwin.h"
#include "platform/rt/block.h"
#include "platform/xbp/xbpbuttons.h"

namespace zev::masks::test {
namespace {

class MWinTest : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        makeCustomers();
        vars::declarePublic("nMw", Value(0));
        Row memo = getRow(12, "M", "NOTIZ", 3, 3, "Notiz:", 10);
        memo.hoF = 40;
        Row button = buttonRow(11, "Mehr", "nMw := nMw + 1", 0, 300);
        button.zeiT = 20;  // absolute, scaled
        button.dec = 8;
        makeMask("s_best", {
            getRow(5, "C", "NAME", 1, 1, "Vorher"),
            rectRow(10, "S", "Gruppe", 5, 200, 300, 100),
            button,
            memo,
            getRow(13, "C", "NAME", 1, 1, "Name:"),
            getRow(14, "U", "VORNAME", 1.5, 1.5, "Vorname:"),
            getRow(15, "T", "KZ", 2, 2, "Kennz.:"),
            getRow(20, "k", "ANZ", 2.5, 2.5, "Anzahl:"),
            getRow(21, "C", "NAME", 5, 5, "Nachher"),
        });
        openCustomers();
    }

    MWinPtr open(const std::string& file, Value list) {
        auto w = xbp::XbpPart::make<MWin>();
        w->INIT(Value(), Value(), xbp::pointValue({20, 20}), xbp::sizeValue({600, 400}), Value::array(),
                Value(true), Value(file), Value(10), Value(20), Value("Fenster"), list);
        w->CREATE();
        keep(w);
        return w;
    }
};

TEST_F(MWinTest, RowsOfTheRangeBuildBoxesButtonsMemosAndEntryFields) {
    PrivateFrame caseWindow;
    caseWindow.declare("oXbp8");  // the case window's button variable
    const Value list = Value::array();
    auto w = open("s_best", list);
    EXPECT_EQ(w->title.str(), "Fenster");
    EXPECT_FALSE(w->maxButton);
    EXPECT_FALSE(w->minButton);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->area(), 1);

    // Memo and entry fields in row order; "U", "T" and "k" rows are entry fields here.
    ASSERT_EQ(count(list), 5u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MMle>(partAt(list, 1)));
    const char* fields[] = {"NOTIZ", "NAME", "VORNAME", "KZ", "ANZ"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(partAt(list, i + 1)->cargo.str(), fields[i]);
        EXPECT_EQ(partAt(list, i + 1)->name().n(), fieldPosOf(fields[i], 1));
        EXPECT_EQ(partAt(list, i + 1)->parent(), w->drawingArea());
    }
    // Rows count from the top: nBo = 400 - 50, nBz = 25 at 800 pixels.
    EXPECT_EQ(partAt(list, 2)->currentPos().y, 350);
    EXPECT_EQ(partAt(list, 3)->currentPos().y, 337);  // row 1.5: 337.5 cut
    EXPECT_EQ(rtrim(std::dynamic_pointer_cast<editctl::XbpGet>(partAt(list, 2))->editBuffer()), "Meier");

    // The "U" row stores upper case, the "C" row as typed.
    evalBlock(partAt(list, 3)->get("dataLink"), {Value("klein")});
    evalBlock(partAt(list, 2)->get("dataLink"), {Value("klein")});
    EXPECT_EQ(rtrim(field("VORNAME").str()), "KLEIN");
    EXPECT_EQ(rtrim(field("NAME").str()), "klein");

    auto button = std::dynamic_pointer_cast<MPButton>(xbp::partOf(vars::get("oXbp8")));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->caption().str(), "Mehr");
    EXPECT_EQ(button->currentPos(), (xbp::XbpPoint{300, 20}));
    size_t boxes = 0, okButtons = 0;
    for (const auto& c : w->drawingArea()->childList()) {
        if (auto s = std::dynamic_pointer_cast<MStatic>(c); s && s->type == xbp::XBPSTATIC_TYPE_GROUPBOX) {
            ++boxes;
            EXPECT_EQ(s->fontCompoundName(), "6.Arial");
            EXPECT_EQ(s->currentPos(), (xbp::XbpPoint{5, 200}));
        }
        if (auto b = std::dynamic_pointer_cast<xbp::XbpPushButton>(c); b && b->caption().str() == "OK") ++okButtons;
    }
    EXPECT_EQ(boxes, 1u);
    EXPECT_EQ(okButtons, 0u);
    EXPECT_EQ(rdd::workspace().findAlias("sb"), 0);
    EXPECT_EQ(rdd::workspace().currentArea(), 1);
    EXPECT_FALSE(vars::exists("cFeld"));  // the constructor's own names ended with it

    // A button without an owner dialog runs its program and nothing else.
    button->activate(Value(), Value());
    EXPECT_EQ(vars::get("nMw").n(), 1);
}

TEST_F(MWinTest, WithoutMaskRowsTheOnlyControlIsAnOkButtonThatWritesTheList) {
    const Value values = Value::array({Value("Neu"), Value("Vorname")});
    auto w = open("", values);
    const auto& kids = w->drawingArea()->childList();
    ASSERT_EQ(kids.size(), 1u);
    auto ok = std::dynamic_pointer_cast<xbp::XbpPushButton>(kids[0]);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->caption().str(), "OK");
    EXPECT_EQ(ok->currentPos(), (xbp::XbpPoint{264, 20}));
    EXPECT_EQ(ok->currentSize(), (xbp::XbpSize{72, 24}));
    xbp::ScriptedUser s;
    s.click(ok);
    runScript(s);  // the OK button posts the close that ends the loop
    EXPECT_TRUE(s.done());
    EXPECT_EQ(rtrim(field("NAME").str()), "Neu");
    EXPECT_EQ(rtrim(field("VORNAME").str()), "Vorname");
    EXPECT_FALSE(rdd::workspace().current().holdsLock());
}

TEST_F(MWinTest, ReachableByNameFromARunTimeExpression) {
    vars::declarePublic("aCtl", Value::array());
    vars::declarePublic("oW", Value());
    macro::eval("oW := MWin():new(NIL, NIL, {0, 0}, {500, 300}, {}, .T., 's_best', 13, 13, 'X', aCtl)");
    macro::eval("oW:CREATE()");
    auto w = std::dynamic_pointer_cast<MWin>(xbp::partOf(vars::get("oW")));
    ASSERT_TRUE(w);
    keep(w);
    EXPECT_EQ(count(vars::get("aCtl")), 1u);
    EXPECT_TRUE(w->isCreated());
}

}  // namespace
}  // namespace zev::masks::test

// One screen built the way every screen is: dialog, mask, adoption, get controller, shortcuts,
// event loop; the user types, tabs, leaves a field with a leave rule, presses a button by its
// shortcut and closes with Esc.
#include "editctl/xbpget.h"
#include "editctl/xbpgetcontroller.h"
#include "mask_fixture.h"
#include "platform/xbp/keys.h"

namespace zev::masks::test {
namespace {

class ScreenTest : public MaskTest {};

TEST_F(ScreenTest, TheScreenPatternRunsEndToEnd) {
    for (const char* n : {"nCount", "nLeave"}) vars::declarePublic(n, Value(0));
    makeCustomers();
    makeMask("s_screen", {areaRow(1, 0, 0, 560, 360), getRow(2, "C", "NAME", 1, 1, "~Name:"),
                          getRow(3, "C", "VORNAME", 2, 2, "~Vorname:"), ruleRow(4, "k", "VORNAME", "nLeave := nLeave + 1"),
                          buttonRow(5, "~Zaehlen", "nCount := nCount + 1", 4)});
    rdd::WorkArea& wa = openCustomers();
    PrivateFrame caseWindow;
    caseWindow.declare("oFocSle");
    auto dlg = makeDialog();
    auto mask = buildMask(dlg, "s_screen", 0, 299);
    auto controller = editctl::XbpGetController::make(dlg);
    controller->create();
    controller->read(1, false);
    dlg->InitShortCuts(dlg);
    auto name = partAt(mask->SingleZeile, 1), first = partAt(mask->SingleZeile, 2);
    auto button = partAt(mask->DruckKnopf, 1);

    xbp::ScriptedUser s;
    s.check([&] { EXPECT_EQ(xbp::focusPart(), name); })
        .type("Neu")
        .key(xbp::xbeK_TAB)
        .check([&] { EXPECT_EQ(xbp::focusPart(), first); })
        .type("X")
        .key(xbp::xbeK_TAB)
        .check([&] {
            EXPECT_EQ(vars::get("nLeave").n(), 1);  // left changed: the leave rule ran
            EXPECT_EQ(xbp::focusPart(), name);      // the mask button is no focus stop
            EXPECT_TRUE(button->isVisible());
        })
        .key(xbp::xbeK_SH_TAB)
        .check([&] {
            EXPECT_EQ(xbp::focusPart(), first);
            EXPECT_EQ(vars::get("nLeave").n(), 1);
        })
        .key(0x50000 + 'Z')  // the button's shortcut from inside a field
        .check([&] {
            EXPECT_EQ(vars::get("nCount").n(), 1);
            EXPECT_EQ(xbp::focusPart(), first);  // back where the user was
        })
        .key(0x50000 + 'N')  // the label's shortcut puts the focus into its field
        .check([&] { EXPECT_EQ(xbp::focusPart(), name); })
        .key(xbp::xbeK_ESC);
    runScript(s);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(rtrim(wa.fieldGet(wa.fieldPos("NAME")).str()), "Neuer");
    EXPECT_EQ(rtrim(wa.fieldGet(wa.fieldPos("VORNAME")).str()), "Xnna");
}

}  // namespace
}  // namespace zev::masks::test

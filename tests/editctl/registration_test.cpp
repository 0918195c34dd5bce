// Run-time expressions create the edit controls through their class functions and reach
// their members and methods by name.
#include "editctl/xbpgetcolumn.h"
#include "editctl/xbpgetspinbutton.h"
#include "editctl_fixture.h"
#include "platform/macro/macro.h"
#include "platform/rt/functions.h"

namespace zev::editctl::testing {
namespace {

class Expressions : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeWindow();
        frame.declare("oDA", obj(area()));
        frame.declare("oDlg", obj(dlg));
        frame.declare("cName", Value(padded("Meier", 10)));
    }
    PrivateFrame frame;
};

TEST_F(Expressions, CreateAnEntryFieldAndItsController) {
    Value g = macro::eval(
        "oG := XbpGet():new(oDA, , {10, 10}, {100, 24}), oG:dataLink := {|x| IIF(x == NIL, cName, cName := x)},"
        " oG:picture := '@!', oG:postBlock := {|o| !Empty(o:value)}, oG:create(), oG:setData(), oG");
    auto field = std::dynamic_pointer_cast<XbpGet>(g.obj());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->editBuffer(), padded("MEIER", 10));
    EXPECT_TRUE(macro::eval("oG:isDerivedFrom('XbpSLE')").l());
    macro::eval("oG2 := XbpGet():new(oDA, , {10, 50}, {100, 24}), oG2:dataLink := {|| 'B'}, oG2:create()");
    Value c = macro::eval("oC := XbpGetController():new(oDlg), oC:create(), oC:read(1, .F.), oC");
    EXPECT_EQ(field->controller.obj(), c.obj());
    settle();
    keys({'x', xbeK_TAB});
    EXPECT_EQ(vars::get("cName").str(), padded("XEIER", 10));
    EXPECT_EQ(macro::eval("oC:exitState").n(), XBP_EXITSTATE_FORWARD);
    EXPECT_FALSE(macro::eval("oG:changed").isNil());
    macro::eval("oG:SetData('Huber'), oG:Undo()");
    EXPECT_EQ(field->editBuffer(), "HUBER");
}

TEST_F(Expressions, ClassFunctionsOfAllEditControls) {
    for (const char* cls : {"XbpGet", "XbpGetController", "XbpGetSpinbutton", "XbpGetColumn", "SCManager",
                            "InvisibleGet"})
        EXPECT_TRUE(Functions::exists(cls)) << cls;
    EXPECT_TRUE(macro::eval("XbpGetSpinbutton():new(oDA):isDerivedFrom('XbpSpinbutton')").l());
    EXPECT_EQ(macro::eval("SCManager():new():GetShortCut(27)").valType(), 'U');
    EXPECT_TRUE(Functions::exists("EnableRadioButton"));
}

}  // namespace
}  // namespace zev::editctl::testing

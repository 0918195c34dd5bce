// The loop of a list window: only an item chosen in the list ends it, not one chosen in
// another control of the same window.
#include "mask_fixture.h"
#include "masks/pick_list.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpcolumn.h"
#include "platform/xbp/xbplistbox.h"

namespace zev::masks::test {
namespace {

class PickLoopTest : public MaskTest {
protected:
    // A window over the customers with their list on the left and a list box on the right.
    void build() {
        makeCustomers();
        openCustomers();
        dlg = makeDialog();
        browse = xbp::XbpPart::make<xbp::AppBrowse>();
        browse->setup(dlg->drawingArea(), "TOP", 60, 100, Value());
        browse->fieldDef("NAME", Value(), false, 0, Value());
        browse->display();
        listbox = xbp::XbpPart::make<xbp::XbpListbox>();
        listbox->init(Value(ObjectPtr(dlg->drawingArea())), Value(), xbp::pointValue({420, 10}),
                      xbp::sizeValue({150, 120}));
        listbox->addItem("eins");
        listbox->create();
        dlg->show();
        xbp::SetAppFocus(browse);
    }
    // Runs the loop with the script; "open" when the script ran out with the window still open.
    std::string run(xbp::ScriptedUser& s) {
        s.install();
        std::string result = "open";
        try {
            result = runPickLoop(dlg) ? "taken" : "abandoned";
        } catch (const xbp::ScriptExhausted&) {
        }
        xbp::ScriptedUser::uninstall();
        return result;
    }

    OVDialogPtr dlg;
    std::shared_ptr<xbp::AppBrowse> browse;
    std::shared_ptr<xbp::XbpListbox> listbox;
};

TEST_F(PickLoopTest, AnItemChosenOutsideTheListDoesNotEndIt) {
    build();
    xbp::ScriptedUser s;
    s.check([this] { xbp::SetAppFocus(listbox); })
        .doubleClickAt([this] { return listbox; }, {20, 110})  // on the list box's first row
        .key(xbp::xbeK_ESC);
    EXPECT_EQ(run(s), "abandoned");
    EXPECT_TRUE(s.done());
}

TEST_F(PickLoopTest, ADoubleClickInTheListTakesTheMarkedRecord) {
    build();
    xbp::ScriptedUser s;
    s.doubleClick([this] { return xbp::XbpPtr(browse->getColumn(1)->dataArea()); });
    EXPECT_EQ(run(s), "taken");
    EXPECT_TRUE(s.done());
}

}  // namespace
}  // namespace zev::masks::test

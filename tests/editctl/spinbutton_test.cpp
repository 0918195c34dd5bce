// The spin button in the controller protocol: Alt+Up/Alt+Down spin, navigation keys move the
// focus, keys the controller does not handle reach the spin button.
#include "editctl/xbpgetspinbutton.h"
#include "editctl_fixture.h"

namespace zev::editctl::testing {
namespace {

class Spin : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeWindow();
        addField(Value(padded("vorher", 10)));
        spin = XbpGetSpinbutton::make(obj(area()), {}, pointValue({10, 150}), sizeValue({80, 24}));
        spin->setNumLimits(1, 99);
        copies = std::make_shared<Bound>();
        copies->value = Value(3);
        spin->dataLink = linkTo(copies);
        spin->create();
        spin->setData();
        addField(Value(padded("nachher", 10)));
        // A key the controller received would run its application-wide key block.
        for (int k : {xbeK_ALT_UP, xbeK_ALT_DOWN})
            setKeyBlock(k, makeBlock([this, k](Args&) {
                controllerSaw.push_back(k);
                return Value();
            }));
    }
    std::shared_ptr<XbpGetSpinbutton> spin;
    BoundPtr copies;
    std::vector<int> controllerSaw;
};

TEST_F(Spin, IsAFocusStopOfTheController) {
    startController(1);
    settle();
    EXPECT_EQ(spin->controller.obj(), ctrl);
    ASSERT_EQ(ctrl->focusList().size(), 3u);
    EXPECT_EQ(ctrl->focusList()[1], spin);
    EXPECT_TRUE(spin->slot(Slot::Keyboard).isBlock());
}

TEST_F(Spin, AltUpAndAltDownSpinWithoutTheController) {
    startController(1);
    settle();
    keys({xbeK_TAB});
    ASSERT_TRUE(spin->hasInputFocus());
    keys({xbeK_ALT_UP, xbeK_ALT_UP, xbeK_ALT_DOWN, xbeK_ALT_UP});
    EXPECT_EQ(spin->value(), 5);
    EXPECT_TRUE(controllerSaw.empty());
    EXPECT_TRUE(spin->hasInputFocus());
}

struct SpinKeyCase {
    const char* name;
    int key;
    int focusedField;  // -1: the spin button keeps the focus
    int value;
};
std::ostream& operator<<(std::ostream& os, const SpinKeyCase& c) { return os << c.name; }

class SpinKeys : public Spin, public ::testing::WithParamInterface<SpinKeyCase> {};

TEST_P(SpinKeys, GoToTheControllerFirst) {
    const SpinKeyCase& c = GetParam();
    startController(1);
    settle();
    keys({xbeK_TAB});
    keys({c.key});
    EXPECT_EQ(focused(), c.focusedField);
    EXPECT_EQ(spin->value(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SpinKeys,
    ::testing::Values(SpinKeyCase{"TabMovesOn", xbeK_TAB, 1, 3}, SpinKeyCase{"ShiftTabMovesBack", xbeK_SH_TAB, 0, 3},
                      SpinKeyCase{"EnterMovesOn", xbeK_ENTER, 1, 3},
                      // Up and Down outside an entry field are not the controller's: they spin.
                      SpinKeyCase{"UpSpins", xbeK_UP, -1, 4}, SpinKeyCase{"DownSpins", xbeK_DOWN, -1, 2}));

TEST_F(Spin, WithoutControllerBehavesAsThePlainSpinButton) {
    SetAppFocus(spin);
    settle();
    keys({xbeK_UP, xbeK_ALT_UP, xbeK_ALT_UP, xbeK_ALT_DOWN, xbeK_TAB});
    EXPECT_EQ(spin->value(), 5);
    EXPECT_TRUE(spin->hasInputFocus());
}

TEST_F(Spin, ControllerWritesAndReadsThroughTheDataLink) {
    copies->value = Value(7);
    startController(1);
    settle();
    EXPECT_EQ(spin->value(), 7);
    keys({xbeK_TAB, xbeK_ALT_UP});
    ctrl->getData();
    EXPECT_EQ(copies->value.n(), 8);
    ctrl->destroy();
    EXPECT_TRUE(spin->controller.isNil());
    EXPECT_TRUE(spin->slot(Slot::Keyboard).isNil());
}

}  // namespace
}  // namespace zev::editctl::testing

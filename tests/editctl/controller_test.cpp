// The get controller: focus order on the navigation keys, refused entry and exit with their
// tones, refused close and tab-page switch, push buttons, and the restored callbacks.
#include "editctl_fixture.h"
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "platform/xbp/xbpbrowse.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbptabpage.h"

namespace zev::editctl::testing {
namespace {

class Controller : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        makeStandardWindow();
    }
    Value refuse() { return makeBlock([](Args&) { return Value(false); }); }

    // Another window with a field of its own, clicked: the window loses its activation.
    std::shared_ptr<XbpDialog> clickIntoAnotherWindow() {
        auto other = XbpPart::make<XbpDialog>();
        other->init(obj(AppDesktop()), {}, pointValue({500, 100}), sizeValue({200, 100}));
        other->create();
        auto otherField = XbpGet::make(obj(other->drawingArea()), {}, pointValue({10, 10}), sizeValue({100, 24}));
        otherField->dataLink = makeBlock([](Args&) { return Value("x"); });
        otherField->create();
        run(ScriptedUser().click(partFn(otherField)));
        EXPECT_TRUE(otherField->hasInputFocus());
        return other;
    }
};

struct OrderCase {
    const char* name;
    int start;  // field that has the focus first (0-based)
    std::vector<int> keys;
    std::vector<int> focusAfterEachKey;
};
std::ostream& operator<<(std::ostream& os, const OrderCase& c) { return os << c.name; }

class FocusOrder : public Controller, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FocusOrder, FollowsTheKeys) {
    const OrderCase& c = GetParam();
    startController(c.start + 1);
    settle();
    ASSERT_EQ(focused(), c.start);
    std::vector<int> seen;
    for (int k : c.keys) {
        keys({k});
        seen.push_back(focused());
    }
    EXPECT_EQ(seen, c.focusAfterEachKey);
    EXPECT_TRUE(toneLog().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FocusOrder,
    ::testing::Values(
        OrderCase{"TabGoesForwardAndWraps", 0, {xbeK_TAB, xbeK_TAB, xbeK_TAB, xbeK_TAB}, {1, 2, 3, 0}},
        OrderCase{"ShiftTabGoesBackAndWraps", 1, {xbeK_SH_TAB, xbeK_SH_TAB, xbeK_SH_TAB}, {0, 3, 2}},
        OrderCase{"EnterGoesForward", 2, {xbeK_ENTER, xbeK_ENTER}, {3, 0}},
        OrderCase{"DownAndUpInEntryFields", 1, {xbeK_DOWN, xbeK_DOWN, xbeK_UP}, {2, 3, 2}},
        OrderCase{"CtrlEndAndCtrlHome", 1, {xbeK_CTRL_END, xbeK_CTRL_HOME}, {3, 0}}));

// A disabled control cannot hold the keyboard focus: the moves pass over it as over an
// invisible one. A read-only field stays a stop (its text can be marked and copied).
TEST_F(Controller, InvisibleAndDisabledStopsArePassedOverReadOnlyOnesEntered) {
    fields[1]->hide();
    fields[2]->disable();
    fields[3]->setEditable(false);
    startController(1);
    settle();
    keys({xbeK_TAB});
    EXPECT_EQ(focused(), 3);
    keys({xbeK_TAB});
    EXPECT_EQ(focused(), 0);
    keys({xbeK_SH_TAB});
    EXPECT_EQ(focused(), 3);
    keys({xbeK_CTRL_HOME});
    EXPECT_EQ(focused(), 0);
    fields[3]->hide();
    keys({xbeK_CTRL_END});
    EXPECT_EQ(focused(), 0);
}

TEST_F(Controller, AReadStartingOnADisabledFieldBeginsAtTheNextStop) {
    fields[1]->disable();
    startController(2);
    settle();
    EXPECT_EQ(focused(), 2);
    EXPECT_FALSE(fields[1]->hasInputFocus());
}

struct RefusedEntryCase {
    const char* name;
    int refused;
    int start;
    std::vector<int> keys;
    int landsIn;
};
std::ostream& operator<<(std::ostream& os, const RefusedEntryCase& c) { return os << c.name; }

class RefusedEntry : public Controller, public ::testing::WithParamInterface<RefusedEntryCase> {};

// A field whose entry condition is false is passed over in the direction of travel, with the
// 500 Hz tone, and is not validated when the focus leaves it again.
TEST_P(RefusedEntry, MovesOnInTheDirectionOfTravel) {
    const RefusedEntryCase& c = GetParam();
    int validated = 0;
    fields[c.refused]->preBlock = refuse();
    fields[c.refused]->postBlock = makeBlock([&](Args&) {
        ++validated;
        return Value(true);
    });
    startController(c.start + 1);
    settle();
    keys(c.keys);
    EXPECT_EQ(focused(), c.landsIn);
    EXPECT_EQ(toneFrequencies(), std::vector<double>{500});
    EXPECT_EQ(validated, 0);
    EXPECT_FALSE(fields[c.refused]->engine()->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Keys, RefusedEntry,
                         ::testing::Values(RefusedEntryCase{"Tab", 1, 0, {xbeK_TAB}, 2},
                                           RefusedEntryCase{"Down", 1, 0, {xbeK_DOWN}, 2},
                                           RefusedEntryCase{"ShiftTab", 1, 2, {xbeK_SH_TAB}, 0},
                                           RefusedEntryCase{"Up", 1, 2, {xbeK_UP}, 0},
                                           RefusedEntryCase{"EnterPassesTheLast", 3, 2, {xbeK_ENTER}, 0},
                                           // Without a direction the focus returns to the field left last.
                                           RefusedEntryCase{"CtrlHomeReturns", 0, 2, {xbeK_CTRL_HOME}, 2},
                                           RefusedEntryCase{"CtrlEndReturns", 3, 1, {xbeK_CTRL_END}, 1}));

TEST_F(Controller, RefusedEntryByMouseReturnsToTheFieldLeftLast) {
    fields[1]->preBlock = refuse();
    startController(3);
    settle();
    run(ScriptedUser().click(partFn(fields[1])));
    EXPECT_EQ(focused(), 2);
    EXPECT_EQ(toneFrequencies(), std::vector<double>{500});
    // Keys still reaching the refused field go straight to the controller.
    fields[1]->keyboard('X');
    EXPECT_EQ(fields[1]->editBuffer(), " 1.234,50");
}

// Tab in an invalid field followed by a valid one: the user stays in the invalid field.
TEST_F(Controller, RefusedExitKeepsTheFocus) {
    fields[0]->postBlock = refuse();
    startController(1);
    settle();
    for (int k : {xbeK_TAB, xbeK_ENTER, xbeK_DOWN, xbeK_SH_TAB, xbeK_CTRL_END}) {
        toneLog().clear();
        keys({k});
        EXPECT_EQ(focused(), 0) << keyName(k);
        EXPECT_EQ(toneFrequencies(), std::vector<double>{1000}) << keyName(k);
        EXPECT_EQ(ctrl->thisXbp(), fields[0]);
    }
    fields[0]->postBlock = Value();
    keys({xbeK_TAB});
    EXPECT_EQ(focused(), 1);
}

TEST_F(Controller, KeysItDoesNotInterpretGoToTheSavedKeyboardCallback) {
    std::vector<int> seen;
    fields[2]->setSlot(Slot::Keyboard, makeBlock([&](Args& a) {
        seen.push_back(static_cast<int>(a[0].n()));
        return Value();
    }));
    startController(3);
    settle();
    EXPECT_TRUE(fields[2]->slot(Slot::Keyboard).isNil());
    keys({xbeK_F10, xbeK_PGDN, xbeK_ESC, xbeK_TAB});
    EXPECT_EQ(seen, (std::vector<int>{xbeK_F10, xbeK_PGDN, xbeK_ESC}));
    EXPECT_FALSE(ctrl->setHome);
    ctrl->destroy();
    EXPECT_TRUE(fields[2]->slot(Slot::Keyboard).isBlock());
    for (const auto& f : fields) EXPECT_TRUE(f->controller.isNil());
}

// The focus callbacks (the screens' focus highlighting) run only for an accepted entry or exit.
TEST_F(Controller, FocusCallbacksRunOnlyWhenTheControllerAgrees) {
    std::vector<std::string> log;
    for (int i : {0, 1}) {
        fields[i]->setSlot(Slot::SetInputFocus, makeBlock([&log, i](Args&) {
            log.push_back("hilite " + std::to_string(i));
            return Value();
        }));
        fields[i]->setSlot(Slot::KillInputFocus, makeBlock([&log, i](Args&) {
            log.push_back("dehilite " + std::to_string(i));
            return Value();
        }));
    }
    fields[0]->postBlock = refuse();
    startController(1);
    settle();
    log.clear();
    keys({xbeK_TAB});
    EXPECT_EQ(std::count(log.begin(), log.end(), "dehilite 0"), 0) << "refused exit";
    fields[0]->postBlock = Value();
    fields[1]->preBlock = refuse();
    log.clear();
    keys({xbeK_TAB});
    EXPECT_EQ(std::count(log.begin(), log.end(), "hilite 1"), 0) << "refused entry";
    EXPECT_EQ(focused(), 2);
}

// A control with child parts (a browse) keeps every key but the navigation keys to itself.
TEST_F(Controller, BrowseAsCurrentControlGetsItsOwnKeys) {
    auto browse = XbpPart::make<XbpBrowse>();
    browse->init(obj(area()), {}, pointValue({220, 100}), sizeValue({150, 100}));
    browse->tabStop = true;
    int rows = 0;
    browse->skipBlock = makeBlock([&](Args& a) {
        const int n = static_cast<int>(a[0].n());
        const int target = std::clamp(rows + n, 0, 9);
        const int moved = target - rows;
        rows = target;
        return Value(moved);
    });
    browse->goTopBlock = makeBlock([&](Args&) { rows = 0; return Value(); });
    browse->goBottomBlock = makeBlock([&](Args&) { rows = 9; return Value(); });
    browse->create();
    browse->addColumn(makeBlock([&](Args&) { return Value(rows); }));
    std::vector<int> callback;
    browse->setSlot(Slot::Keyboard, makeBlock([&](Args& a) {
        callback.push_back(static_cast<int>(a[0].n()));
        return Value();
    }));
    startController(4);
    settle();
    keys({xbeK_TAB});
    ASSERT_EQ(focusPart(), browse);
    EXPECT_FALSE(ctrl->keyboard(xbeK_DOWN));
    EXPECT_FALSE(ctrl->keyboard(xbeK_F10));
    keys({xbeK_DOWN, xbeK_DOWN});
    EXPECT_EQ(browse->rowPos(), 3) << "the browse moved itself";
    EXPECT_TRUE(callback.empty());
    keys({xbeK_TAB});
    EXPECT_NE(focusPart(), browse) << "Tab moves on";
}

// ---- closing -----------------------------------------------------------------------------------

class Closing : public Controller {
protected:
    void SetUp() override {
        Controller::SetUp();
        dlg->setSlot(Slot::Close, makeBlock([this](Args&) {
            ++closed;
            return Value();
        }));
    }
    int closed = 0;
};

TEST_F(Closing, RefusedWhileAFieldIsInvalid) {
    fields[0]->postBlock = refuse();
    startController(1);
    settle();
    std::string message;
    ScriptedUser u;
    u.key(xbeK_ALT_F4).check([&] { message = openMessageText(); }).answer(XBPMB_RET_OK);
    run(u);
    EXPECT_EQ(message, "Ungültige Daten. Bitte korrigieren bevor das Fenster geschlossen wird."_cp);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(ctrl->readExit());
    EXPECT_EQ(focused(), 0);
    EXPECT_EQ(ctrl->window(), dlg);
    // Once the field is valid the close goes through to the window's own close.
    fields[0]->postBlock = Value();
    keys({xbeK_ALT_F4});
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ctrl->readExit());
    EXPECT_EQ(ctrl->window(), nullptr) << "the controller destroyed itself";
    EXPECT_TRUE(dlg->slot(Slot::Close).isBlock());
}

TEST_F(Closing, MinimizedWindowValidatesNothingUntilClosed) {
    fields[0]->postBlock = refuse();
    startController(1);
    settle();
    keys({'S'});
    dlg->setFrameState(XBPDLG_FRAMESTAT_MINIMIZED);
    SetAppFocus(dlg);  // the field loses the focus with its minimized window
    settle();
    EXPECT_TRUE(toneLog().empty());
    ScriptedUser u;
    u.check([&] { PostAppEvent(xbeP_Close, {}, {}, dlg); }).answer(XBPMB_RET_OK);
    run(u);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(dlg->frameState(), XBPDLG_FRAMESTAT_NORMALIZED);
    EXPECT_EQ(focused(), 0);
    EXPECT_EQ(toneFrequencies(), std::vector<double>{1000});
}

TEST_F(Closing, ModalReadRunsUntilTheWindowCloses) {
    ctrl = XbpGetController::make(dlg);
    ctrl->create();
    ScriptedUser u;
    u.type("X").key(xbeK_TAB).check([&] { EXPECT_TRUE(isModal(dlg.get())); }).key(xbeK_ALT_F4);
    u.install();
    ctrl->read();
    ScriptedUser::uninstall();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(bound[0]->value.str(), padded("Xeier", 20));
    EXPECT_FALSE(isModal(dlg.get()));
}

// ---- push buttons and tab pages ------------------------------------------------------------------

TEST_F(Controller, EnterOnAPushButtonReachedWithTabActivatesIt) {
    auto button = XbpPart::make<XbpPushButton>();
    button->init(obj(area()), {}, pointValue({250, 10}), sizeValue({80, 24}));
    button->tabStop = true;
    button->setCaption(Value("OK"));
    button->create();
    int activated = 0;
    button->setSlot(Slot::Activate, makeBlock([&](Args&) {
        ++activated;
        return Value();
    }));
    startController(4);
    settle();
    keys({xbeK_TAB});
    ASSERT_TRUE(button->hasInputFocus());
    keys({xbeK_ENTER});
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(button->hasInputFocus());
    // Clicked by mouse (the click itself activates it), the field left before is still
    // current: Enter moves on to the stop after the button.
    keys({xbeK_SH_TAB});
    run(ScriptedUser().click(partFn(button)));
    ASSERT_TRUE(button->hasInputFocus());
    const int afterClick = activated;
    keys({xbeK_ENTER});
    EXPECT_EQ(activated, afterClick);
    EXPECT_EQ(focused(), 0);
}

// A push button is no data-bound control: it stays out of the get list, and it is a focus
// stop only when its own tabStop says so.
TEST_F(EditTest, PushButtonWithoutTabStopIsNoGetAndNoFocusStop) {
    makeWindow();
    auto button = XbpPart::make<XbpPushButton>();
    button->init(obj(area()), {}, pointValue({250, 250}), sizeValue({80, 24}));
    button->setCaption(Value("Suchen"));
    button->create();
    addField(Value(padded("Meier", 20)));
    addField(Value(padded("Hans", 20)));
    startController(1);
    settle();
    EXPECT_EQ(focused(), 0);
    EXPECT_FALSE(button->tabStop);
    std::vector<int> seen;
    for (int k : {xbeK_TAB, xbeK_TAB, xbeK_SH_TAB, xbeK_SH_TAB}) {
        keys({k});
        seen.push_back(focused());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_FALSE(button->hasInputFocus());
    EXPECT_EQ(ctrl->getList().size(), 2u);
}

TEST_F(EditTest, TabPageSwitchIsRefusedWhileAFieldIsInvalid) {
    makeWindow({500, 400});
    Value refuse = makeBlock([](Args&) { return Value(false); });
    auto page1 = XbpPart::make<XbpTabPage>();
    page1->caption = Value("~Eins");
    page1->init(obj(area()), {}, pointValue({10, 10}), sizeValue({460, 360}));
    page1->create();
    auto page2 = XbpPart::make<XbpTabPage>();
    page2->caption = Value("~Zwei");
    page2->preOffset = 20;
    page2->postOffset = 60;
    page2->init(obj(area()), {}, pointValue({10, 10}), sizeValue({460, 360}));
    page2->create();
    auto switchTo = [&](std::shared_ptr<XbpTabPage> on, std::shared_ptr<XbpTabPage> off) {
        return makeBlock([on, off](Args&) {
            off->minimize();
            on->maximize();
            return Value();
        });
    };
    page1->setSlot(Slot::TabActivate, switchTo(page1, page2));
    page2->setSlot(Slot::TabActivate, switchTo(page2, page1));
    addField(Value(padded("eins", 10)), {}, page1);
    addField(Value(padded("auch eins", 10)), {}, page1);
    addField(Value(padded("zwei", 10)), {}, page2);
    page2->minimize();
    fields[0]->postBlock = refuse;
    startController(1);
    settle();
    keys({'x'});
    // A click on the tab of page 2: the page takes the focus from the invalid field, then
    // its tab-activate event follows.
    auto clickTab = [&] {
        SetAppFocus(page2);
        PostAppEvent(xbeP_TabActivate, {}, {}, page2);
    };
    run(ScriptedUser().check(clickTab));
    EXPECT_TRUE(page2->minimized());
    EXPECT_FALSE(page1->minimized());
    EXPECT_EQ(toneFrequencies(), std::vector<double>{1000});
    EXPECT_EQ(focused(), 0);
    // Valid again: the switch takes place.
    fields[0]->postBlock = Value();
    run(ScriptedUser().check(clickTab));
    EXPECT_FALSE(page2->minimized());
}

TEST_F(Controller, DeactivatedWindowHandsTheFocusBackUnvalidated) {
    int validated = 0;
    fields[1]->postBlock = makeBlock([&](Args&) {
        ++validated;
        return Value(true);
    });
    startController(2);
    settle();
    auto other = clickIntoAnotherWindow();
    EXPECT_EQ(validated, 0);
    EXPECT_EQ(ctrl->exitState(), XBP_EXITSTATE_BACK_TO_LAST);
    // Back in the window the focus returns to the field that had it.
    ScriptedUser back;
    back.check([&] { dlg->toFront(); });
    run(back);
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(validated, 0);
    other->destroy();
}

// The window is active again and a field of it clicked before the program has read its
// return (it was busy, as after a search on a slow machine): the clicked field keeps the
// focus and takes the keys typed after the click; the field left is validated as on any
// click, and when it refuses the focus stays in it.
class ClickOnReturn : public Controller, public ::testing::WithParamInterface<bool> {};

TEST_P(ClickOnReturn, TheClickedFieldKeepsTheFocus) {
    const bool refused = GetParam();
    int validated = 0;
    fields[1]->postBlock = makeBlock([&](Args&) {
        ++validated;
        return Value(!refused);
    });
    startController(2);
    settle();
    auto other = clickIntoAnotherWindow();
    ScriptedUser back;
    // Activation and click come from the window system in one go: the program reads the
    // queue only after both. (A check acts as the program; the timer runs in the program's
    // next read of the queue, as the window system's input does.)
    back.check([&] {
        QTimer::singleShot(0, qApp, [&] {
            dlg->toFront();
            QCoreApplication::processEvents();
            EXPECT_TRUE(dlg->widget()->isActiveWindow());
            EXPECT_GT(pendingEvents(), 0u) << "the return was read before the click";
            sendNativeClick(fields[0], {150, 12});
        });
    });
    back.type("X");
    run(back);
    EXPECT_EQ(validated, 1);
    if (refused) {
        EXPECT_EQ(focused(), 1);
        EXPECT_EQ(fields[0]->editBuffer(), padded("Meier", 20));
    } else {
        EXPECT_EQ(focused(), 0);
        EXPECT_NE(fields[0]->editBuffer().find('X'), std::string::npos) << fields[0]->editBuffer();
        EXPECT_EQ(fields[1]->editBuffer(), " 1.234,50");
    }
    other->destroy();
}

INSTANTIATE_TEST_SUITE_P(FieldLeft, ClickOnReturn, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Refuses" : "Agrees"; });

}  // namespace
}  // namespace zev::editctl::testing

// The window layer on a real X server (an Xvfb of the test's own, no window manager; skipped
// where Xvfb is not installed): keys sent through XTEST as the keyboard sends them. A key the
// server delivered to a window before the program closed it, and that the program reads only
// after Qt has destroyed that window, still reaches the program.
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../../e2e/x_display.h"
#include "platform/xbp/keyboard_handover.h"
#include "platform/xbp/xbpsle.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

using namespace std::chrono_literals;
namespace x = zev::e2e::x;

// One X server for the test program: the window layer's application lives as long as the
// program and is made on it.
class XServer : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string xvfb = x::findInPath("Xvfb");
        if (xvfb.empty()) return;
        char tmpl[] = "/tmp/zev_xbpx_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        display_ = x::startXvfb(xvfb, dir_ + "/xvfb.log", server_);
        if (display_.empty()) return;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ensureApp();
    }
    void TearDown() override {
        x::stop(server_, SIGTERM);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    static const std::string& display() { return display_; }

private:
    static inline std::string display_;
    std::string dir_;
    pid_t server_ = -1;
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new XServer);

class XKeys : public XbpTest {
protected:
    void SetUp() override {
        if (XServer::display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
        XbpTest::SetUp();
        xcb_ = xcb_connect(XServer::display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(xcb_), 0);
    }
    void TearDown() override {
        if (xcb_) xcb_disconnect(xcb_);
        if (!XServer::display().empty()) XbpTest::TearDown();
    }

    // Waits until the server has handled every request of the test's connection: the keys
    // typed have been sent to the program's connection.
    void sync() { std::free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr)); }

    void type(const std::string& keys) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
        for (unsigned char k : keys) {
            const xcb_keycode_t code = x::keycodeOf(xcb_, k);
            ASSERT_NE(code, 0) << "no key for " << k;
            xcb_test_fake_input(xcb_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_test_fake_input(xcb_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0);
        }
        sync();
    }

    // Shows the window and gives it the keyboard of the X server.
    void showWithKeyboard(const XbpPtr& window) {
        QWidget* w = window->widget();
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!w->windowHandle() || !w->windowHandle()->isExposed()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the window was not shown";
            drain(1);
        }
        xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(w->winId()), XCB_CURRENT_TIME);
        sync();
        drain();
    }

    // Reads events, handing each to its target, until the key `k` is read.
    void readUpTo(int k) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        for (;;) {
            Value mp1, mp2;
            XbpPtr o;
            const int n = AppEvent(mp1, mp2, o, 10);
            if (o) o->handleEvent(n, mp1, mp2);
            if (n == xbeP_Keyboard && mp1.isNum() && mp1.n() == k) return;
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the key " << k << " was not read";
        }
    }

    // Moves the pointer to the screen's corner, where no window of the program lies.
    void pointerToCorner() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
        xcb_test_fake_input(xcb_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                            static_cast<int16_t>(screen->width_in_pixels - 1),
                            static_cast<int16_t>(screen->height_in_pixels - 1), 0);
        sync();
    }

    // A window below, one above it (owned by it) with the keyboard and the focus in its
    // entry field, and the key that closes it ("q") read.
    struct TwoWindows {
        std::shared_ptr<XbpDialog> below, top;
        std::shared_ptr<XbpSLE> field, entry;
    };
    TwoWindows twoWindowsAndTheClosingKeyRead() {
        TwoWindows t;
        t.below = makeDialog({50, 50}, {400, 300});
        t.field = makeChild<XbpSLE>(t.below->drawingArea(), {10, 50}, {200, 24});
        t.top = XbpPart::make<XbpDialog>();
        t.top->init(obj(AppDesktop()), obj(t.below), pointValue({200, 200}), sizeValue({300, 200}), {}, Value(true));
        t.top->create();
        t.entry = makeChild<XbpSLE>(t.top->drawingArea(), {10, 10}, {200, 24});
        showWithKeyboard(t.below);
        if (HasFatalFailure()) return t;
        showWithKeyboard(t.top);
        if (HasFatalFailure()) return t;
        SetAppFocus(t.entry);
        drain();
        type("q");
        readUpTo('q');
        return t;
    }

    xcb_connection_t* xcb_ = nullptr;
};

// A window is closed by the key typed before the others (as a question by its answer); the
// server has delivered those others to it already, and the program reads them only after it
// has closed the window and Qt has destroyed the window's native one: they go to the field
// the program focuses next, in the window that went on.
TEST_F(XKeys, KeysDeliveredToAWindowBeforeItClosedReachTheFieldFocusedNext) {
    TwoWindows t = twoWindowsAndTheClosingKeyRead();
    if (HasFatalFailure()) return;
    type("xy");  // in the program's connection, for the window about to close
    t.top->destroy();
    SetAppFocus(t.field);
    drain();
    EXPECT_EQ(t.field->editBuffer(), "xy");
}

// A window manager that acts late (a busy machine) gives the keyboard to the closing window
// again, as it was asked to when the window opened, once it sees the keyboard go to the window
// beneath. The keyboard stays with the program: the window is off the screen before the
// manager's request is handled. Were it still shown, the server would give the keyboard back
// to no window of the program (to the one beneath the pointer) once the program takes the
// window off the screen, and the keys typed then would be lost.
TEST_F(XKeys, AWindowManagerFocusingTheClosingWindowLateTakesNoKeyAway) {
    pointerToCorner();
    TwoWindows t = twoWindowsAndTheClosingKeyRead();
    if (HasFatalFailure()) return;
    QWidget* closing = t.top->widget();
    const auto top = static_cast<xcb_window_t>(closing->winId());
    const auto below = static_cast<xcb_window_t>(t.below->widget()->winId());
    const uint32_t focusChanges = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(xcb_, below, XCB_CW_EVENT_MASK, &focusChanges);
    sync();
    detail::handKeyboardOn(closing, t.below->widget(), [&] {
        // The window manager sees the keyboard go beneath (at the latest after a while) and
        // acts before the program goes on.
        const auto until = std::chrono::steady_clock::now() + 500ms;
        for (bool seen = false; !seen && std::chrono::steady_clock::now() < until;) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(xcb_)) {
                seen = (e->response_type & 0x7f) == XCB_FOCUS_IN &&
                       reinterpret_cast<xcb_focus_in_event_t*>(e)->event == below;
                std::free(e);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        std::free(xcb_request_check(
            xcb_, xcb_set_input_focus_checked(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, top, XCB_CURRENT_TIME)));
        closing->hide();
    });
    t.top->destroy();
    drain();
    type("xy");
    SetAppFocus(t.field);
    drain();
    EXPECT_EQ(t.field->editBuffer(), "xy");
}

}  // namespace
}  // namespace zev::xbp::testing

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

    xcb_connection_t* xcb_ = nullptr;
};

// A window is closed by the key typed before the others (as a question by its answer); the
// server has delivered those others to it already, and the program reads them only after it
// has closed the window and Qt has destroyed the window's native one: they go to the field
// the program focuses next, in the window that went on.
TEST_F(XKeys, KeysDeliveredToAWindowBeforeItClosedReachTheFieldFocusedNext) {
    auto below = makeDialog({50, 50}, {400, 300});
    auto field = makeChild<XbpSLE>(below->drawingArea(), {10, 50}, {200, 24});
    auto top = XbpPart::make<XbpDialog>();
    top->init(obj(AppDesktop()), obj(below), pointValue({200, 200}), sizeValue({300, 200}), {}, Value(true));
    top->create();
    auto entry = makeChild<XbpSLE>(top->drawingArea(), {10, 10}, {200, 24});
    showWithKeyboard(below);
    if (HasFatalFailure()) return;
    showWithKeyboard(top);
    if (HasFatalFailure()) return;
    SetAppFocus(entry);
    drain();
    type("q");
    readUpTo('q');
    if (HasFatalFailure()) return;
    type("xy");  // in the program's connection, for the window about to close
    top->destroy();
    SetAppFocus(field);
    drain();
    EXPECT_EQ(field->editBuffer(), "xy");
}

}  // namespace
}  // namespace zev::xbp::testing

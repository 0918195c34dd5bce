#include "platform/xbp/keyboard_handover.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace zev::xbp::detail {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t nativeId(const QWidget* w) { return static_cast<xcb_window_t>(w->internalWinId()); }

// The keys the window system delivered to a window of the program that is closed since go
// to the window that went on after it. Qt drops a key whose window it has destroyed, and the
// server keeps delivering to the closed window what was typed before the keyboard moved.
// This covers every key Qt reads from X after the close, before and after Qt has deleted the
// window (it does at the next read of the program's queue, before it reads X again); a key Qt
// had read before the close reaches the closed window itself, whose keys the application's
// input filter takes (InputFilter::key in events.cpp). A child of the application, so it
// ends with it.
class ClosedWindowKeys : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    void note(xcb_window_t closed, xcb_window_t next) {
        // A few recent windows suffice: a key is at most a few windows behind.
        if (closed_.size() >= 32) closed_.pop_front();
        closed_.emplace_back(closed, next);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = ev->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        // Press and release have the same layout.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
        key->event = windowNow(key->event);
        return false;
    }

private:
    // The window that stands for `w` now: `w` itself, or the one that went on after it (and
    // after that one, when it is closed as well).
    xcb_window_t windowNow(xcb_window_t w) const {
        for (size_t hops = 0; hops <= closed_.size(); ++hops) {
            auto it = closed_.rbegin();
            while (it != closed_.rend() && it->first != w) ++it;
            if (it == closed_.rend()) return w;
            w = it->second;
        }
        return w;
    }

    std::deque<std::pair<xcb_window_t, xcb_window_t>> closed_;
};

ClosedWindowKeys* closedWindowKeys() {
    static QPointer<ClosedWindowKeys> filter;
    if (!filter && qApp) {
        filter = new ClosedWindowKeys(qApp);
        qApp->installNativeEventFilter(filter);
    }
    return filter;
}

}  // namespace

void handKeyboardOn(const QWidget* leaving, const QWidget* next, const std::function<void()>& takeOffScreen) {
    xcb_connection_t* c = connection();
    if (!c || !leaving) return;
    const xcb_window_t from = nativeId(leaving);
    const xcb_window_t to = next && next != leaving && next->isVisible() ? nativeId(next) : 0;
    if (!from) return;
    // The server handles nothing else meanwhile: a window manager acting late (it focuses the
    // window it was asked to activate when it opened) would otherwise give the keyboard back
    // to the window between the program's look and its unmapping, and the unmapping would
    // then leave the keyboard to the window beneath the pointer, not to the program. Coming
    // after the unmapping, that late focus fails. The server's current time orders the focus
    // move before the unmapping, whatever the window manager's clock says.
    xcb_grab_server(c);
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    if (to && focus && focus->focus == from) xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, to, XCB_CURRENT_TIME);
    xcb_unmap_window(c, from);
    xcb_ungrab_server(c);
    xcb_flush(c);
    takeOffScreen();
}

void redirectKeysOfClosedWindow(const QWidget* closed, const QWidget* next) {
    if (!connection() || !closed || !next || next == closed) return;
    const xcb_window_t from = nativeId(closed), to = nativeId(next);
    if (!from || !to) return;
    if (ClosedWindowKeys* keys = closedWindowKeys()) keys->note(from, to);
}

}  // namespace zev::xbp::detail

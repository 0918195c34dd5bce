#include "platform/xbp/keyboard_handover.h"

#include <QGuiApplication>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zev::xbp::detail {

void handKeyboardOn(const QWidget* leaving, const QWidget* next) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !leaving || !next || next == leaving || !next->isVisible()) return;
    const xcb_window_t from = static_cast<xcb_window_t>(leaving->internalWinId());
    const xcb_window_t to = static_cast<xcb_window_t>(next->internalWinId());
    if (!from || !to) return;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    if (!focus || focus->focus != from) return;
    // The server's current time: the request is ordered before the window's unmapping, so no
    // key falls between the two, whatever the window manager's clock says.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, to, XCB_CURRENT_TIME);
    xcb_flush(c);
}

}  // namespace zev::xbp::detail

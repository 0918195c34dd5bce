#include "platform/xbp/window_loss.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>

#include "platform/rt/error.h"

namespace zev::xbp::detail {

namespace {

bool lost = false;

// Whether `id` is still the native window of one of our top-level widgets. Qt forgets the
// id of a window it destroys itself before the server's notice comes back, so only a window
// destroyed by someone else matches.
bool isOurWindow(xcb_window_t id) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == id) return true;
    return false;
}

// A child of the application, so it ends with it (its event dispatcher is gone by then, so
// nothing is left to remove it from).
class DestroyWatch : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        if (d->event == d->window && isOurWindow(d->window)) lost = true;
        return false;
    }
};

}  // namespace

void watchWindowLoss() {
    static bool installed = false;
    if (installed || QGuiApplication::platformName() != "xcb") return;
    installed = true;
    qApp->installNativeEventFilter(new DestroyWatch(qApp));
}

void endWhenWindowLost() {
    if (!lost) return;
    std::fputs("Ein Programmfenster ist nicht mehr da; das Programm wird beendet.\n", stderr);
    throw QuitProgram(1);
}

}  // namespace zev::xbp::detail

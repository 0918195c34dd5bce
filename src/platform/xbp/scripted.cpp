#include "platform/xbp/scripted.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::xbp {

namespace {

ScriptedUser*& running() {
    static ScriptedUser* s = nullptr;
    return s;
}

std::vector<std::function<bool(int)>>& answerers() {
    static std::vector<std::function<bool(int)>> a;
    return a;
}

bool idleStep(detail::WaitKind kind) {
    ScriptedUser* s = running();
    if (!s) return false;
    if (kind == detail::WaitKind::KeyPause) return s->stepInPause();
    if (s->keysUnderway()) return false;  // keys typed ahead are still to come: wait for them
    if (s->step()) return true;
    if (kind == detail::WaitKind::Timed) return false;
    throw ScriptExhausted("scripted user: no action left while the program waits for input");
}

// The widget a real key press would reach: the control the program has focused.
QWidget* keyTarget() {
    if (XbpPtr f = focusPart(); f && f->widget()) {
        QWidget* w = f->widget();
        QWidget* qf = QApplication::focusWidget();
        if (qf && (qf == w || w->isAncestorOf(qf))) return qf;
        return w->focusProxy() ? w->focusProxy() : w;
    }
    if (QWidget* qf = QApplication::focusWidget()) return qf;
    if (XbpPtr a = appWindow(); a && a->widget()) return a->widget();
    return nullptr;
}

// What Qt does before it delivers a native click or wheel turn: from the widget under the
// mouse up to its window, the first enabled widget whose focus policy takes this kind of
// focus receives it; a widget on the way that has the focus already keeps it.
void giveFocusAsQtDoes(QWidget* t, Qt::FocusPolicy policy) {
    for (QWidget* w = t; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & policy) == policy) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow() || w->hasFocus()) return;
    }
}

// The deepest widget of a part at a point in part coordinates, and the point in it.
QWidget* widgetAt(const XbpPtr& part, XbpPoint pos, QPoint& local) {
    QWidget* w = part->widget();
    int qx = 0, qy = 0;
    part->toWidgetPoint(pos, qx, qy);
    const QPoint lp(qx, qy);
    QWidget* t = w->childAt(lp);
    if (!t) t = w;
    local = t->mapFrom(w, lp);
    return t;
}

// The widget the window system hands a key to: the focus widget of the window it has
// activated (which follows a new window only when the window manager has acted).
QWidget* windowSystemTarget() {
    if (QWidget* f = QApplication::focusWidget()) return f;
    if (QWidget* a = QApplication::activeWindow()) return a;
    return keyTarget();
}

}  // namespace

void sendNativeKey(int nKey) {
    QWidget* t = keyTarget();
    if (!t) throw std::runtime_error("scripted key " + keyName(nKey) + ": no window to type into");
    sendNativeKeyTo(t, nKey);
}

void sendNativeKeyTo(QWidget* t, int nKey) {
    NativeKey nk = nativeKey(nKey);
    if (!nk.valid()) throw std::invalid_argument("no native key for " + std::to_string(nKey));
    Qt::KeyboardModifiers mods;
    if (nk.mods & kmShift) mods |= Qt::ShiftModifier;
    if (nk.mods & kmCtrl) mods |= Qt::ControlModifier;
    if (nk.mods & kmAlt) mods |= Qt::AltModifier;
    if (nk.mods & kmKeypad) mods |= Qt::KeypadModifier;
    QString text = QString::fromStdU16String(nk.text);
    QPointer<QWidget> guard(t);
    QKeyEvent press(QEvent::KeyPress, nk.qtKey, mods, text);
    QApplication::sendEvent(t, &press);
    if (guard) {
        QKeyEvent release(QEvent::KeyRelease, nk.qtKey, mods, text);
        QApplication::sendEvent(t, &release);
    }
}

void sendNativeClick(const XbpPtr& part, XbpPoint pos, bool right, bool dbl) {
    if (!part || !part->widget()) throw std::runtime_error("scripted click: no such window part");
    QPoint tp;
    QWidget* t = widgetAt(part, pos, tp);
    if (!t->isEnabled()) return;  // a disabled window takes no clicks
    giveFocusAsQtDoes(t, Qt::ClickFocus);
    Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    QPointF g = t->mapToGlobal(QPointF(tp));
    QPointer<QWidget> guard(t);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        if (!guard) return;
        QMouseEvent e(type, QPointF(tp), g, b, buttons, Qt::NoModifier);
        QApplication::sendEvent(t, &e);
    };
    send(QEvent::MouseButtonPress, b);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (dbl) {
        send(QEvent::MouseButtonDblClick, b);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

void sendNativeWheel(const XbpPtr& part, XbpPoint pos, int notches) {
    if (!part || !part->widget()) throw std::runtime_error("scripted wheel: no such window part");
    QPoint tp;
    QWidget* t = widgetAt(part, pos, tp);
    if (!t->isEnabled()) return;
    giveFocusAsQtDoes(t, Qt::WheelFocus);
    // Qt passes a native wheel turn on to the parents while a widget ignores it; a sent one
    // goes to one widget only, so the passing on is done here.
    const QPointF g = t->mapToGlobal(QPointF(tp));
    for (QPointer<QWidget> w = t; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QWheelEvent e(w->mapFromGlobal(g), g, QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        if (e.isAccepted()) return;
    }
}

ScriptedUser& ScriptedUser::type(const std::string& text) {
    for (unsigned char c : text) key(c == '\n' ? 13 : c);
    return *this;
}

ScriptedUser& ScriptedUser::key(int nKey) {
    add([nKey] { sendNativeKey(nKey); });
    return *this;
}

ScriptedUser& ScriptedUser::typeAhead(std::vector<int> keys, int gapMs, bool lateFocus) {
    auto underway = underway_;
    add([keys = std::move(keys), gapMs, lateFocus, underway] {
        if (keys.empty()) return;
        QPointer<QWidget> first = keyTarget();
        if (!first) throw std::runtime_error("scripted keys: no window to type into");
        sendNativeKeyTo(first, keys[0]);
        for (size_t i = 1; i < keys.size(); ++i) {
            auto send = [first, lateFocus, k = keys[i]] {
                QWidget* t = lateFocus && first ? first.data() : windowSystemTarget();
                if (t) sendNativeKeyTo(t, k);
            };
            if (gapMs <= 0) {
                send();
                continue;
            }
            ++*underway;
            QTimer::singleShot(gapMs * static_cast<int>(i), qApp, [send, underway] {
                --*underway;
                send();
            });
        }
    });
    return *this;
}

ScriptedUser& ScriptedUser::click(PartFn part, bool right) {
    add([part, right] {
        XbpPtr p = part();
        if (!p) throw std::runtime_error("scripted click: no such window part");
        XbpSize s = p->currentSize();
        sendNativeClick(p, {s.w / 2, s.h / 2}, right);
    });
    return *this;
}

ScriptedUser& ScriptedUser::clickAt(PartFn part, XbpPoint pos, bool right) {
    add([part, pos, right] { sendNativeClick(part(), pos, right); });
    return *this;
}

ScriptedUser& ScriptedUser::wheel(PartFn part, int notches) {
    add([part, notches] {
        XbpPtr p = part();
        if (!p) throw std::runtime_error("scripted wheel: no such window part");
        const XbpSize s = p->currentSize();
        sendNativeWheel(p, {s.w / 2, s.h / 2}, notches);
    });
    return *this;
}

ScriptedUser& ScriptedUser::doubleClick(PartFn part) {
    add([part] {
        XbpPtr p = part();
        if (!p) throw std::runtime_error("scripted double click: no such window part");
        XbpSize s = p->currentSize();
        sendNativeClick(p, {s.w / 2, s.h / 2}, false, true);
    });
    return *this;
}

ScriptedUser& ScriptedUser::doubleClickAt(PartFn part, XbpPoint pos) {
    add([part, pos] { sendNativeClick(part(), pos, false, true); });
    return *this;
}

// A check is the test's own code, not something the user does: what it posts and moves is
// the program's.
ScriptedUser& ScriptedUser::check(std::function<void()> fn) {
    add([fn = std::move(fn)] {
        detail::ProgramGuard program;
        fn();
    });
    return *this;
}

ScriptedUser& ScriptedUser::checkInPause(std::function<void()> fn) {
    return add(
        [fn = std::move(fn)] {
            detail::ProgramGuard program;
            fn();
        },
        true);
}

ScriptedUser& ScriptedUser::answer(int code) {
    add([code] {
        if (answerers().empty() || !answerers().back()(code))
            throw std::runtime_error("scripted answer " + std::to_string(code) + ": no dialog takes it");
    });
    return *this;
}

ScriptedUser& ScriptedUser::closeWindow(PartFn window) {
    add([window] {
        XbpPtr p = window();
        if (!p || !p->widget()) throw std::runtime_error("scripted close: no such window");
        p->widget()->window()->close();  // the filter turns the request into a close event
    });
    return *this;
}

ScriptedUser& ScriptedUser::add(std::function<void()> run, bool inPause) {
    actions_.push_back({std::move(run), inPause});
    return *this;
}

ScriptedUser& ScriptedUser::pauseKey(int nKey) {
    return add(
        [nKey] {
            if (keyTarget()) sendNativeKey(nKey);
            else PostAppEvent(xbeP_Keyboard, Value(nKey));
        },
        true);
}

bool ScriptedUser::step() {
    if (actions_.empty()) return false;
    Action a = std::move(actions_.front());
    actions_.pop_front();
    a.run();
    return true;
}

bool ScriptedUser::stepInPause() { return !actions_.empty() && actions_.front().inPause && step(); }

void ScriptedUser::install() {
    running() = this;
    xbp::detail::setIdleHook(&idleStep);
}

void ScriptedUser::uninstall() {
    running() = nullptr;
    xbp::detail::setIdleHook(nullptr);
}

ScriptedUser* ScriptedUser::current() { return running(); }

bool screenshot(const XbpPtr& part, const std::string& pngPath) {
    if (!part || !part->widget()) return false;
    QWidget* w = part->widget();
    return w->grab().save(QString::fromStdString(pngPath), "PNG");
}

namespace detail {
void pushAnswerer(std::function<bool(int)> a) { answerers().push_back(std::move(a)); }
void popAnswerer() {
    if (!answerers().empty()) answerers().pop_back();
}
}  // namespace detail

}  // namespace zev::xbp

#include "platform/xbp/events.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "platform/rt/tone.h"
#include "platform/xbp/field_style.h"
#include "platform/xbp/keyboard.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/look.h"
#include "platform/xbp/window_loss.h"
#include "platform/xbp/xbpregister.h"

namespace zev::xbp {

namespace {

// A native mouse event kept with its queue event, replayed when the event is handled.
struct NativeMouse {
    QPointer<QWidget> widget;
    std::unique_ptr<QMouseEvent> event;
};

struct QueuedEvent {
    int nEvent = 0;
    Value mp1, mp2;
    XbpPtr target;
    std::shared_ptr<NativeMouse> native;
    // Came from the window system (what the user did), not from the program.
    bool input = false;
    // A key the user typed: it goes to the control that has the focus when it is read.
    bool typed = false;
    // The typed keys' count, this one included (see KeysForLater).
    unsigned long long typedNo = 0;
};

class XbpDesktop : public XbpPart {
public:
    XbpDesktop() {
        markCreated();
        storeSize(desktopSize());
    }
    const ClassDesc& classDesc() const override {
        static const ClassDesc d("XbpDesktop", {&XbpPart::xbpDesc()});
        return d;
    }
    void setDesktopSize(XbpSize s) {
        storeSize(s);
        relayoutChildren();
    }
};

// The event read last, for LastAppEvent; it does not keep its part alive once the part is
// closed and let go by everyone else.
struct LastEvent {
    int nEvent = 0;
    Value mp1, mp2;
    std::weak_ptr<XbpPart> target;
};

struct EventState {
    std::deque<QueuedEvent> queue;
    LastEvent last;
    std::shared_ptr<NativeMouse> currentNative;
    int lastTarget = 0;
    std::weak_ptr<XbpPart> focus;
    // The focus as the program has seen it: set by the program's own focus moves, and by a
    // move of the window system's (a click) once its notification is read. Typed keys go
    // there, so a key typed before a click still reaches the field it was typed into.
    std::weak_ptr<XbpPart> programFocus;
    // The control a click of the user focused, until the click's focus note is read.
    std::weak_ptr<XbpPart> clicked;
    std::weak_ptr<XbpPart> active;
    std::weak_ptr<XbpPart> baseAppWindow;
    std::vector<std::weak_ptr<XbpPart>> modal;
    std::map<int, Value> keyBlocks;
    std::optional<XbpSize> fixedDesktop;
    int replayDepth = 0;
    // > 0 while the window system's input is being turned into events (see InputScope): in
    // the application's filter, while Qt delivers native events (a widget's own handler, such
    // as a browse's wheel, posts what the user did) and while the scripted user acts.
    int inputDepth = 0;
    // > 0 while the program itself moves the focus (its notifications are the program's).
    int programDepth = 0;
    // > 0 while the window system's own moves are noted (see NoteScope).
    int noteDepth = 0;
    detail::IdleHook idle = nullptr;
    // The keys typed so far, and the marks of the living KeysForLater.
    unsigned long long typedCount = 0;
    std::vector<unsigned long long> laterMarks;
    // Windows whose repaint waits until the queue is read empty (see waitEvent).
    bool holdingPaints = false;
    std::vector<QPointer<QWidget>> heldPaints;
    QElapsedTimer heldSince;
};

// Set on a window's widget once the window system has made it the active window.
const char* const kWasActive = "zevWasActive";

// The longest a window's repaint waits while the program reads event after event.
constexpr qint64 kPaintHoldMs = 50;

EventState& st() {
    static EventState s;
    return s;
}

XbpPtr lockPart(XbpPart* p) {
    if (!p || p->isDestroyed()) return nullptr;
    return p->selfPart();
}

XbpPtr alive(const std::weak_ptr<XbpPart>& w) {
    XbpPtr p = w.lock();
    return p && !p->isDestroyed() ? p : nullptr;
}

// True while the window system's input or moves are being turned into events.
bool fromWindowSystem() {
    const EventState& s = st();
    return s.inputDepth > 0 && s.programDepth == 0 && s.replayDepth == 0;
}

// True while what is posted is the user's input (not the program's, nor a note of how things stand).
bool postingInput() { return fromWindowSystem() && st().noteDepth == 0; }

// Input and the events that run a window's programs (keys, mouse, activation, selection,
// close, the program's own events); focus, paint and geometry notifications are not.
bool isInputOrProgram(int n) {
    switch (n) {
    case xbeP_Keyboard: case xbeP_Close: case xbeP_Activate: case xbeP_ItemSelected:
    case xbeP_ItemMarked: case xbeP_TabActivate: case xbeP_Scroll: case xbeP_EndSpin:
    case xbeM_LbDown: case xbeM_LbUp: case xbeM_LbDblClick: case xbeM_RbDown: case xbeM_RbUp:
    case xbeM_Motion: case xbeM_Wheel: case xbeP_CellClicked:
        return true;
    default: return n >= xbeP_User;
    }
}

// Something the user did (a key, a click and the focus it gave, a close request) that waits in
// the queue.
bool waitingAction(const QueuedEvent& e) { return e.input && isInputOrProgram(e.nEvent); }

// The queue keeps the program's events ahead of the user's actions that wait behind them, as
// a keyboard buffer does: what the program posts while it handles a key or a click (the
// activation of a button, the focus notes of its move, its own events) comes before the keys
// typed ahead, so a key typed right after the one that opens a question answers the question
// instead of being read before it opens. The input keeps its own order. The notes of what the
// window system does on its own (see NoteScope) are posted as the program's, so every focus
// note is read in the order the focus moved.
void post(int n, XbpPtr target, Value mp1 = {}, Value mp2 = {}, std::shared_ptr<NativeMouse> native = {},
          bool typed = false) {
    const unsigned long long typedNo = typed ? ++st().typedCount : 0;
    QueuedEvent ev{n, std::move(mp1), std::move(mp2), std::move(target), std::move(native), postingInput(), typed, typedNo};
    auto& q = st().queue;
    if (ev.input) {
        q.push_back(std::move(ev));
        return;
    }
    q.insert(std::find_if(q.begin(), q.end(), waitingAction), std::move(ev));
}

// Marks what is posted meanwhile as the user's input (or, for ProgramScope, as the program's).
struct InputScope {
    InputScope() { ++st().inputDepth; }
    ~InputScope() { --st().inputDepth; }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
};
struct ProgramScope {
    ProgramScope() { ++st().programDepth; }
    ~ProgramScope() { --st().programDepth; }
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;
};
// A move the window system makes on its own, not for a click of the user: it activates a
// window, gives a window its focus back, moves the focus from a control that went away. Its
// notes tell how things stand now; they take their place among the program's notes, ahead of
// the user's actions still waiting (a note behind a waiting key would be read after the
// program's later notes, and the last focus note read would name a control without the focus).
struct NoteScope {
    NoteScope() { ++st().noteDepth; }
    ~NoteScope() { --st().noteDepth; }
    NoteScope(const NoteScope&) = delete;
    NoteScope& operator=(const NoteScope&) = delete;
};

// True when `w` is the modal window or owned (through owners) by it.
bool ownedBy(const XbpPtr& w, const XbpPtr& top) {
    for (XbpPtr p = w; p; p = p->owner() == p ? nullptr : p->owner()) {
        if (p == top) return true;
        if (p == AppDesktop()) break;
    }
    return false;
}

void applyModality() {
    XbpPtr top = modalTop();
    for (const auto& w : AppDesktop()->childList()) {
        QWidget* qw = w->widget();
        if (!qw || qw->windowType() == Qt::Popup) continue;  // pop-up menus serve every window
        bool takesInput = w->isEnabled() && (!top || ownedBy(w, top));
        qw->setEnabled(takesInput);
    }
    if (top && top->widget() && top->widget()->isVisible()) top->toFront();
}

int mouseEventNumber(const QMouseEvent& e) {
    bool left = e.button() == Qt::LeftButton, right = e.button() == Qt::RightButton;
    switch (e.type()) {
    case QEvent::MouseButtonPress: return left ? xbeM_LbDown : right ? xbeM_RbDown : 0;
    case QEvent::MouseButtonRelease: return left ? xbeM_LbUp : right ? xbeM_RbUp : 0;
    case QEvent::MouseButtonDblClick: return left ? xbeM_LbDblClick : 0;
    default: return 0;
    }
}

// The application-wide filter: native input becomes queue events.
class InputFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (!obj->isWidgetType()) return false;
        QWidget* w = static_cast<QWidget*>(obj);
        InputScope input;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return key(w, static_cast<QKeyEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return mouse(w, static_cast<QMouseEvent*>(e));
        case QEvent::FocusIn: focusIn(w, static_cast<QFocusEvent*>(e)->reason()); return false;
        case QEvent::WindowActivate: activation(w, true); return false;
        case QEvent::WindowDeactivate: activation(w, false); return false;
        case QEvent::Close: return closeRequest(w, e);
        case QEvent::Resize:
        case QEvent::Move: geometry(w, e->type() == QEvent::Resize); return false;
        case QEvent::UpdateRequest: return holdPaint(w);
        default: return false;
        }
    }

private:
    // A window's request to repaint what changed, while the program has events waiting: kept
    // for later (the window asks no more until it has repainted).
    static bool holdPaint(QWidget* w) {
        EventState& s = st();
        if (!s.holdingPaints || !w->isWindow()) return false;
        if (s.heldPaints.empty()) s.heldSince.start();
        if (std::find(s.heldPaints.begin(), s.heldPaints.end(), w) == s.heldPaints.end()) s.heldPaints.emplace_back(w);
        return true;
    }

    // Pop-up menus keep their own native input while open.
    static bool inPopup(QWidget* w) { return w->window()->windowType() == Qt::Popup; }

    // Qt hands the application's filter also the input of a window disabled by a modal one;
    // such a window takes none, or what was clicked and typed on it would run once the modal
    // window is gone.
    static bool blocked(const QWidget* w) { return !w->window()->isEnabled(); }

    // A key that the window system still delivers to a window beneath a modal one (the modal
    // window is opening, its window manager has not moved the focus yet) was typed for the
    // modal window: it is kept and read as the keys typed into it are. Without a modal window
    // a disabled window takes no key.
    static bool key(QWidget* w, QKeyEvent* e) {
        if (detail::replaying() || inPopup(w)) return false;
        // A key delivered to a window the program has closed (hidden, its deletion pending)
        // was typed before the window went: it goes where the program puts the focus next.
        // These are the keys Qt took from the window system before the close and hands on
        // after it, and off X every such key. On X, what Qt reads after the close (also once
        // the window is deleted, when Qt would drop it) never comes here: the native filter
        // of keyboard_handover.cpp points it at the window that went on.
        const bool closed = XbpPart::isClosedWindow(w->window());
        if (blocked(w) && !modalTop() && !closed) return true;
        XbpPart* part = XbpPart::fromWidget(w);
        if ((!part || part->isDestroyed()) && !closed) return blocked(w);
        int n = translateKeyEvent(*e);
        if (n == 0) return closed;
        if (e->type() == QEvent::KeyPress) post(xbeP_Keyboard, lockPart(part), Value(n), Value(), {}, true);
        return true;
    }

    static bool mouse(QWidget* w, QMouseEvent* e) {
        if (detail::replaying() || inPopup(w)) return false;
        if (blocked(w)) return true;
        XbpPart* part = XbpPart::fromWidget(w);
        if (!part || part->isDestroyed() || !part->widget() || !part->swallowsMouse()) return false;
        int n = mouseEventNumber(*e);
        if (n == 0) return false;
        QPoint inPart = w->mapTo(part->widget()->window(), e->position().toPoint());
        inPart = part->widget()->mapFrom(part->widget()->window(), inPart);
        XbpPoint p = part->toPartPoint(inPart.x(), inPart.y());
        auto native = std::make_shared<NativeMouse>();
        native->widget = w;
        native->event.reset(static_cast<QMouseEvent*>(e->clone()));
        post(n, lockPart(part), pointValue(p), Value(), native);
        return true;
    }

    // The focus a click gives is part of the click; any other move of Qt's is the window
    // system's own.
    static void focusIn(QWidget* w, Qt::FocusReason reason) {
        if (inPopup(w)) return;  // an open pop-up menu leaves the focus where it was
        XbpPart* part = XbpPart::fromWidget(w);
        if (!part || part->isDestroyed()) return;
        if (reason == Qt::MouseFocusReason) {
            if (fromWindowSystem() && part != focusPart().get()) st().clicked = lockPart(part);
            detail::noteFocus(part);
            return;
        }
        NoteScope note;
        detail::noteFocus(part);
    }

    // A window blocked by a modal one that the window manager activates (the user clicked on
    // it) hands the activation on to the modal window, so that what is typed next reaches it.
    static bool handOnToModal(const QWidget* w) {
        XbpPtr top = modalTop();
        if (!top || w->isEnabled() || top->widget() == w) return false;
        std::weak_ptr<XbpPart> modal = top;
        QTimer::singleShot(0, qApp, [modal] {
            if (XbpPtr m = modal.lock(); m && !m->isDestroyed() && m->isVisible()) m->toFront();
        });
        return true;
    }

    static void activation(QWidget* w, bool on) {
        if (!w->isWindow() || inPopup(w)) return;
        XbpPart* part = XbpPart::fromWidget(w);
        if (!part || part->isDestroyed()) return;
        NoteScope note;
        if (on) {
            if (handOnToModal(w)) return;
            detail::noteActive(part);
        } else if (alive(st().active).get() == part) {
            post(xbeP_KillDisplayFocus, lockPart(part));
            st().active.reset();
        }
    }

    static bool closeRequest(QWidget* w, QEvent* e) {
        if (!w->isWindow()) return false;
        XbpPart* part = XbpPart::fromWidget(w);
        if (!part || part->isDestroyed()) return false;
        e->ignore();
        post(xbeP_Close, lockPart(part));
        return true;
    }

    static void geometry(QWidget* w, bool resized) {
        XbpPart* part = XbpPart::fromWidget(w);
        if (!part || part->isDestroyed()) return;
        if (part->widget() == w) part->nativeGeometryChanged();
        if (resized && part->clientWidget() == w) part->relayoutChildren();
    }
};

void installFilterOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    qApp->installEventFilter(new InputFilter(qApp));  // ends with the application
    detail::watchWindowLoss();
    QApplication::setQuitOnLastWindowClosed(false);
    if (QStyle* s = makeFieldStyle()) QApplication::setStyle(s);
    QApplication::setFont(defaultFont());
    setToneSounder([](double, double) { QApplication::beep(); });
}

// Pumps Qt once, waiting at most `ms` (negative: without limit) for something to happen.
void pump(int ms) {
    InputScope input;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (ms == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    std::optional<QTimer> wake;
    if (ms > 0) {
        wake.emplace();
        wake->setSingleShot(true);
        wake->start(ms);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The held repaints are asked for again; the next pump paints them.
bool releasePaints() {
    if (st().heldPaints.empty()) return false;
    std::vector<QPointer<QWidget>> held;
    held.swap(st().heldPaints);
    for (const QPointer<QWidget>& w : held)
        if (w) QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    return true;
}

// Sets whether window repaints are held, for its lifetime. A read of the queue that Qt runs
// from a handler inside a pump that holds them (a nested loop) paints: left set, its released
// repaints would be held again at once, for ever.
struct PaintHolding {
    bool before;
    explicit PaintHolding(bool on) : before(st().holdingPaints) { st().holdingPaints = on; }
    ~PaintHolding() { st().holdingPaints = before; }
    PaintHolding(const PaintHolding&) = delete;
    PaintHolding& operator=(const PaintHolding&) = delete;
};

// Pumps Qt once as the first thing a read of the queue does. While the program reads event
// after event (a key, the focus notes it caused, the action it started), what they change
// is painted once when the queue is read empty, not after each of them: a record move would
// otherwise paint the screen four times over, once with every focus step on the way. A
// window never waits longer than kPaintHoldMs for its paint.
void pumpHoldingPaints() {
    EventState& s = st();
    if (!s.heldPaints.empty() && s.heldSince.elapsed() >= kPaintHoldMs) {
        releasePaints();
        pump(0);
        return;
    }
    PaintHolding holding(true);
    pump(0);
}

// While a modal window is open, the input and programs of the windows beneath it wait in the
// queue until it is gone: a button pressed before a lock notice opened must not run inside
// the notice's loop.
bool heldBack(const QueuedEvent& ev) {
    if (!ev.target || !isInputOrProgram(ev.nEvent)) return false;
    XbpPtr top = modalTop();
    if (!top) return false;
    XbpPtr window = ev.target->topLevel();
    if (!window || window == top) return false;
    if (QWidget* w = window->widget(); w && w->windowType() == Qt::Popup) return false;
    return !ownedBy(window, top);
}

// True when the part's window takes input now: enabled, and not beneath a modal window.
bool takesInput(const XbpPtr& part) {
    XbpPtr window = part ? part->topLevel() : nullptr;
    QWidget* w = window ? window->widget() : nullptr;
    if (!w || !w->isEnabled()) return false;
    XbpPtr top = modalTop();
    return !top || ownedBy(window, top);
}

// Where a typed key goes when it is read: to the control the program has focused by then
// (the keys typed ahead follow the focus moves of the keys before them), else to the
// control Qt has focused, else where it was typed. While a modal window is open a key
// typed into a window beneath belongs to the modal window.
XbpPtr typedKeyTarget(const QueuedEvent& ev) {
    XbpPtr active = alive(st().active);
    for (const XbpPtr& c : {alive(st().programFocus), alive(st().focus), ev.target})
        if (c && !c->isDestroyed() && takesInput(c) && (modalTop() || !active || c->topLevel() == active)) return c;
    if (XbpPtr top = modalTop()) return top;
    return ev.target;
}

// A key typed before a living KeysForLater began: it waits until that ends.
bool keptForLater(const QueuedEvent& ev) {
    const auto& marks = st().laterMarks;
    return ev.typed && !marks.empty() && ev.typedNo <= *std::max_element(marks.begin(), marks.end());
}

// Takes the first event numbered `only` (0: the first event) out of the queue. Events for
// a part destroyed meanwhile are stale and dropped on the way: a close meant for a closed
// sub-screen must not reach whoever reads next.
std::optional<QueuedEvent> takeQueued(int only) {
    auto& q = st().queue;
    // A typed key that no control can take yet (its window is gone, nothing has the focus)
    // waits for the program to focus one; the keys typed after it wait behind it.
    bool keysWait = false;
    for (auto it = q.begin(); it != q.end();) {
        if (keptForLater(*it)) {
            ++it;
            continue;
        }
        if (it->typed) {
            if (!keysWait) it->target = typedKeyTarget(*it);
            if (keysWait || !it->target) {
                keysWait = true;
                ++it;
                continue;
            }
        }
        if (it->target && it->target->isDestroyed()) {
            it = q.erase(it);
            continue;
        }
        if (heldBack(*it)) {
            ++it;
            continue;
        }
        if (only == 0 || it->nEvent == only) {
            QueuedEvent ev = std::move(*it);
            q.erase(it);
            // A focus move of the window system's (a click) is the program's view once read,
            // unless the program has moved the focus elsewhere since.
            if (ev.nEvent == xbeP_SetInputFocus && ev.target && ev.target == alive(st().focus))
                st().programFocus = ev.target;
            if (ev.nEvent == xbeP_SetInputFocus && ev.target && ev.target == st().clicked.lock())
                st().clicked.reset();
            return ev;
        }
        ++it;
    }
    return std::nullopt;
}

}  // namespace

// ---- application ---------------------------------------------------------------------------

void ensureApp() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "zev_rodod";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    installFilterOnce();
    registerXbp();
}

// ---- queue ---------------------------------------------------------------------------------

int AppEvent(Value& mp1, Value& mp2, XbpPtr& oXbp, int timeoutHundredths) {
    const bool timed = timeoutHundredths > 0;
    return detail::waitEvent(0, timed ? timeoutHundredths * 10LL : -1,
                             timed ? detail::WaitKind::Timed : detail::WaitKind::Forever, mp1, mp2, oXbp);
}

void PostAppEvent(int nEvent, const Value& mp1, const Value& mp2, const XbpPtr& target) {
    XbpPtr t = target ? target : appWindow();
    post(nEvent, std::move(t), mp1, mp2);
    if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

int LastAppEvent(Value* mp1, Value* mp2, XbpPtr* oXbp) {
    const LastEvent& l = st().last;
    if (mp1) *mp1 = l.mp1;
    if (mp2) *mp2 = l.mp2;
    if (oXbp) *oXbp = l.target.lock();
    return l.nEvent;
}

KeysForLater::KeysForLater() {
    ensureApp();
    pump(0);
    mark_ = st().typedCount;
    st().laterMarks.push_back(mark_);
}

KeysForLater::~KeysForLater() {
    auto& marks = st().laterMarks;
    if (auto it = std::find(marks.begin(), marks.end(), mark_); it != marks.end()) marks.erase(it);
}

void dropTypedAhead() {
    ensureApp();
    pump(0);
    std::erase_if(st().queue, [](const QueuedEvent& ev) { return ev.typed; });
}

size_t pendingEvents() { return st().queue.size(); }
void clearEvents() {
    st().queue.clear();
    st().clicked.reset();
}

// ---- focus and windows ---------------------------------------------------------------------

XbpPtr focusPart() { return alive(st().focus); }

XbpPtr clickedFocus() { return alive(st().clicked); }

XbpPtr SetAppFocus(const XbpPtr& o) {
    XbpPtr prev = focusPart();
    if (!o || o->isDestroyed()) return prev;
    ProgramScope program;
    // A window disabled by a modal one cannot take the focus; recording it anyway would send
    // the modal window's keys to the disabled window.
    if (XbpPtr top = o->topLevel(); top && top->widget() && !top->widget()->isEnabled()) return prev;
    // Nor can a disabled control: its keys would go to the control that keeps the focus.
    if (QWidget* w = o->widget(); w && !w->isWindow() && !w->isEnabled()) return prev;
    if (QWidget* w = o->widget()) {
        if (w->focusPolicy() == Qt::NoFocus && !w->focusProxy()) w->setFocusPolicy(Qt::ClickFocus);
        XbpPtr top = o->topLevel();
        if (top && top->widget() && top->widget()->isVisible() && alive(st().active) != top)
            top->widget()->activateWindow();
        // The program moves the focus as the keys ask: the window shows focus marks as after
        // a key, so a focused push button is marked.
        w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        w->setFocus(Qt::OtherFocusReason);
    }
    detail::noteFocus(o.get());
    st().programFocus = o;
    return prev;
}

XbpPtr appWindow() {
    if (XbpPtr top = modalTop()) return top;
    return alive(st().baseAppWindow);
}

XbpPtr SetAppWindow(const XbpPtr& o) {
    XbpPtr prev = appWindow();
    if (o) st().baseAppWindow = o;
    return prev;
}

XbpPtr AppDesktop() {
    static std::shared_ptr<XbpDesktop> desktop = std::make_shared<XbpDesktop>();
    return desktop;
}

XbpSize desktopSize() {
    if (st().fixedDesktop) return *st().fixedDesktop;
    if (QCoreApplication::instance())
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QSize sz = s->size();
            if (sz.width() > 0) return {sz.width(), sz.height()};
        }
    return {800, 600};
}

void setDesktopSize(XbpSize s) {
    st().fixedDesktop = s;
    std::static_pointer_cast<XbpDesktop>(AppDesktop())->setDesktopSize(s);
}

Value setKeyBlock(int nKey, const Value& block) {
    Value old = keyBlock(nKey);
    if (block.isBlock()) st().keyBlocks[nKey] = block;
    else st().keyBlocks.erase(nKey);
    return old;
}

Value keyBlock(int nKey) {
    auto it = st().keyBlocks.find(nKey);
    return it == st().keyBlocks.end() ? Value() : it->second;
}

// ---- modal stack ---------------------------------------------------------------------------

void modalPush(const XbpPtr& window) {
    if (!window) return;
    ProgramScope program;
    modalRemove(window.get());
    st().modal.push_back(window);
    applyModality();
}

void modalRemove(const XbpPart* window) {
    ProgramScope program;
    auto& m = st().modal;
    size_t before = m.size();
    m.erase(std::remove_if(m.begin(), m.end(),
                           [window](const std::weak_ptr<XbpPart>& w) {
                               XbpPtr p = w.lock();
                               return !p || p.get() == window || p->isDestroyed();
                           }),
            m.end());
    if (m.size() != before) applyModality();
}

XbpPtr modalTop() {
    auto& m = st().modal;
    while (!m.empty() && !alive(m.back())) m.pop_back();
    return m.empty() ? nullptr : m.back().lock();
}

bool isModal(const XbpPart* window) {
    for (const auto& w : st().modal)
        if (XbpPtr p = alive(w); p && p.get() == window) return true;
    return false;
}

void resetEventState() {
    std::vector<XbpPtr> windows = AppDesktop()->childList();
    for (auto& w : windows) w->destroy();
    auto& s = st();
    s.queue.clear();
    s.last = {};
    s.currentNative.reset();
    s.focus.reset();
    s.programFocus.reset();
    s.clicked.reset();
    s.active.reset();
    s.baseAppWindow.reset();
    s.modal.clear();
    s.keyBlocks.clear();
    releasePaints();
    resetKeyboard();
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- notifications from the parts ----------------------------------------------------------

namespace detail {

void noteFocus(XbpPart* part) {
    XbpPtr now = lockPart(part);
    XbpPtr old = focusPart();
    if (now == old) return;
    st().focus = now;
    // A move the program makes (also through Qt, not only SetAppFocus) is its view at once;
    // one of the window system's once its note is read.
    if (!fromWindowSystem()) st().programFocus = now;
    if (old) old->inputFocusNoted(false);
    if (now) now->inputFocusNoted(true);
    if (old) post(xbeP_KillInputFocus, old);
    if (now) post(xbeP_SetInputFocus, now);
}

void noteActive(XbpPart* window) {
    XbpPtr now = lockPart(window);
    XbpPtr old = alive(st().active);
    if (now == old) return;
    if (now && now->widget()) now->widget()->setProperty(kWasActive, true);
    if (old) post(xbeP_KillDisplayFocus, old);
    // The control that had the focus in another window loses it with its window.
    if (XbpPtr f = focusPart(); f && now && f->topLevel() != now) {
        st().focus.reset();
        f->inputFocusNoted(false);
        post(xbeP_KillInputFocus, f);
    }
    st().active = now;
    if (now) post(xbeP_SetDisplayFocus, now);
}

void noteTopLevel(XbpPart*) { applyModality(); }

void noteClosing(XbpPart* window) {
    QWidget* w = window->widget();
    XbpPtr active = alive(st().active);
    XbpPtr focus = alive(st().programFocus);
    if (!w || !w->isVisible() || w->property(kWasActive).toBool() || !active || active.get() == window) return;
    if (!focus || focus->topLevel().get() != window) return;
    // The window had the program's keyboard but was closed before the window system made it
    // the active one (a question answered by the key typed right after the one that opened
    // it): the active window beneath is told that it lost and got back its activation, as the
    // window system tells it when the window is closed a moment later.
    ProgramScope program;
    post(xbeP_KillDisplayFocus, active);
    post(xbeP_SetDisplayFocus, active);
}

void forget(XbpPart* part) {
    auto& s = st();
    if (s.focus.lock().get() == part) s.focus.reset();
    if (s.active.lock().get() == part) s.active.reset();
    if (s.baseAppWindow.lock().get() == part) s.baseAppWindow.reset();
    // Events still queued for the part are stale (they would be dropped when read) and hold
    // it: a window torn down by code before the queue is read again would stay in memory. A
    // key typed into it stays, without the part: it goes where the program puts the focus
    // next, as it would had it been typed a moment later.
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        if (it->target.get() != part) {
            ++it;
        } else if (it->typed) {
            it->target.reset();
            ++it;
        } else {
            it = s.queue.erase(it);
        }
    }
}

bool replaying() { return st().replayDepth > 0; }
ReplayGuard::ReplayGuard() { ++st().replayDepth; }
ReplayGuard::~ReplayGuard() { --st().replayDepth; }
ProgramGuard::ProgramGuard() { ++st().programDepth; }
ProgramGuard::~ProgramGuard() { --st().programDepth; }

bool replayNativeMouse(XbpPart* part, int nEvent) {
    auto native = st().currentNative;
    if (!native || !native->event || !native->widget) return false;
    if (st().last.target.lock().get() != part || st().last.nEvent != nEvent) return false;
    st().currentNative.reset();
    ReplayGuard g;
    QApplication::sendEvent(native->widget, native->event.get());
    return true;
}

void setIdleHook(IdleHook hook) { st().idle = hook; }

int waitEvent(int only, long long limitMs, WaitKind kind, Value& mp1, Value& mp2, XbpPtr& oXbp) {
    ensureApp();
    PaintHolding painting(false);
    QElapsedTimer clock;
    clock.start();
    pumpHoldingPaints();
    for (;;) {
        endWhenWindowLost();
        if (std::optional<QueuedEvent> ev = takeQueued(only)) {
            st().currentNative = ev->native;
            st().last = {ev->nEvent, ev->mp1, ev->mp2, ev->target};
            mp1 = ev->mp1;
            mp2 = ev->mp2;
            oXbp = ev->target;
            return ev->nEvent;
        }
        // Nothing to read: the screen shows what the events changed before anything waits.
        if (releasePaints()) {
            pump(0);
            continue;
        }
        if (st().idle && [&] {
                InputScope input;
                return st().idle(kind);
            }()) {
            pump(0);
            continue;
        }
        if (limitMs >= 0 && clock.elapsed() >= limitMs) {
            mp1 = Value();
            mp2 = Value();
            oXbp = nullptr;
            return xbe_None;
        }
        pump(limitMs >= 0 ? static_cast<int>(std::max<qint64>(1, limitMs - clock.elapsed())) : -1);
    }
}

bool peekEvent(int nEvent, Value& mp1) {
    ensureApp();
    PaintHolding painting(false);
    releasePaints();  // a program that only looks ahead, e.g. for Esc during long work
    pump(0);
    for (const QueuedEvent& ev : st().queue)
        if (ev.nEvent == nEvent && !keptForLater(ev) &&
            (ev.typed || (!(ev.target && ev.target->isDestroyed()) && !heldBack(ev)))) {
            mp1 = ev.mp1;
            return true;
        }
    return false;
}

}  // namespace detail

}  // namespace zev::xbp

#include "platform/xbp/xbppart.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keyboard_handover.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/look.h"
#include "platform/xbp/texture_fill.h"
#include "platform/xbp/window_frame.h"
#include "platform/xbp/window_memory.h"

namespace zev::xbp {

using namespace zev::literals;

namespace {

const char* const kPartProperty = "zevPart";
const char* const kClosedProperty = "zevClosed";

struct SlotInfo {
    Slot slot;
    const char* name;
    int event;
};

constexpr SlotInfo kSlots[] = {
    {Slot::Close, "close", xbeP_Close},
    {Slot::SetInputFocus, "setInputFocus", xbeP_SetInputFocus},
    {Slot::KillInputFocus, "killInputFocus", xbeP_KillInputFocus},
    {Slot::SetDisplayFocus, "setDisplayFocus", xbeP_SetDisplayFocus},
    {Slot::KillDisplayFocus, "killDisplayFocus", xbeP_KillDisplayFocus},
    {Slot::Keyboard, "keyboard", xbeP_Keyboard},
    {Slot::Activate, "activate", xbeP_Activate},
    {Slot::ItemSelected, "itemSelected", xbeP_ItemSelected},
    {Slot::ItemMarked, "itemMarked", xbeP_ItemMarked},
    {Slot::TabActivate, "tabActivate", xbeP_TabActivate},
    {Slot::Scroll, "scroll", xbeP_Scroll},
    {Slot::Paint, "paint", xbeP_Paint},
    {Slot::Resize, "resize", xbeP_Resize},
    {Slot::Move, "move", xbeP_Move},
    {Slot::LbDown, "LbDown", xbeM_LbDown},
    {Slot::LbUp, "LbUp", xbeM_LbUp},
    {Slot::LbDblClick, "LbDblClick", xbeM_LbDblClick},
    {Slot::RbDown, "RbDown", xbeM_RbDown},
    {Slot::RbUp, "RbUp", xbeM_RbUp},
    {Slot::MotionNotify, "motion", xbeM_Motion},
    {Slot::EndSpin, "endSpin", xbeP_EndSpin},
    {Slot::Quit, "quit", xbeP_Quit},
};
static_assert(std::size(kSlots) == static_cast<size_t>(Slot::Count));

// The offscreen platform cannot raise windows (and says so on every call).
void raiseWindow(QWidget* w) {
    static const bool canRaise = QGuiApplication::platformName() != "offscreen";
    if (canRaise) w->raise();
}

XbpPart* partAt(const QObject* o) {
    if (!o) return nullptr;
    QVariant v = o->property(kPartProperty);
    return v.isValid() ? static_cast<XbpPart*>(v.value<void*>()) : nullptr;
}

int intOf(const Value& v, int dflt) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }

void askFrameOnce(QWidget* w);

// The window of the program that is shown and takes the keyboard once the window `leaving`
// is gone: the modal window on top, else the window that owns it, else the application's.
QWidget* windowAfter(XbpPart* leaving) {
    XbpPtr owner = leaving->owner();
    for (const XbpPtr& p : {modalTop(), owner ? owner->topLevel() : nullptr, appWindow()}) {
        QWidget* w = p && p.get() != leaving && !p->isDestroyed() ? p->widget() : nullptr;
        if (w && w->isWindow() && w->isVisible()) return w;
    }
    return nullptr;
}

}  // namespace

// ---- slot table ----------------------------------------------------------------------

const char* slotName(Slot s) { return kSlots[static_cast<int>(s)].name; }
int slotEvent(Slot s) { return kSlots[static_cast<int>(s)].event; }
Slot eventSlot(int nEvent) {
    for (const auto& e : kSlots)
        if (e.event == nEvent) return e.slot;
    return Slot::Count;
}

// ---- value helpers ---------------------------------------------------------------------

Value pointValue(XbpPoint p) { return Value::array({Value(p.x), Value(p.y)}); }
Value sizeValue(XbpSize s) { return Value::array({Value(s.w), Value(s.h)}); }
XbpPoint pointOf(const Value& v, XbpPoint d) {
    if (!v.isArray() || v.size() < 2) return d;
    return {intOf(v.at(1), d.x), intOf(v.at(2), d.y)};
}
XbpSize sizeOf(const Value& v, XbpSize d) {
    if (!v.isArray() || v.size() < 2) return d;
    return {intOf(v.at(1), d.w), intOf(v.at(2), d.h)};
}
XbpPtr partOf(const Value& v) {
    if (!v.isObject()) return nullptr;
    return std::dynamic_pointer_cast<XbpPart>(v.obj());
}

// ---- construction ----------------------------------------------------------------------

struct XbpPart::QtSide {
    QPointer<QWidget> widget;
};

XbpPart::XbpPart() : q_(std::make_unique<QtSide>()) {}

XbpPart::~XbpPart() {
    detail::forget(this);
    if (q_->widget) {
        q_->widget->setProperty(kPartProperty, QVariant());
        delete q_->widget.data();
    }
}

const ClassDesc& XbpPart::classDesc() const { return xbpDesc(); }

void XbpPart::takeArgs(const Value& parent, const Value& owner, const Value& pos,
                       const Value& size, const Value& presParam, const Value& visible) {
    if (XbpPtr p = partOf(parent)) parent_ = p;
    if (XbpPtr o = partOf(owner)) owner_ = o;
    if (pos.isArray()) initPos_ = pos;
    if (size.isArray()) initSize_ = size;
    if (presParam.isArray()) initPresParam_ = presParam;
    if (visible.isLogical()) visible_ = visible.l();
    pos_ = pointOf(initPos_, pos_);
    size_ = sizeOf(initSize_, size_);
}

void XbpPart::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                   const Value& presParam, const Value& visible) {
    takeArgs(parent, owner, pos, size, presParam, visible);
    if (parent_.expired() && this != AppDesktop().get()) parent_ = AppDesktop();
    if (owner_.expired()) owner_ = parent_;
    if (initPresParam_.isArray()) setPresParam(initPresParam_);
}

void XbpPart::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                     const Value& presParam, const Value& visible) {
    if (destroyed_) throwError(EG_CREATE, 1, "Fensterteil ist bereits zerstört"_cp, className() + ":create");
    if (created_) return;
    takeArgs(parent, owner, pos, size, presParam, visible);
    if (parent_.expired() && this != AppDesktop().get()) parent_ = AppDesktop();
    if (owner_.expired()) owner_ = parent_;
    if (presParam.isArray()) setPresParam(presParam);
    ensureApp();
    XbpPtr par = XbpPart::parent();
    QWidget* pw = par ? par->clientWidget() : nullptr;
    setWidget(makeWidget(pw));
    attachToParent();
    created_ = true;
    applyGeometry();
    applyPresParam();
    if (!enabled_ && widget()) widget()->setEnabled(false);
    afterCreate();
    if (par == AppDesktop()) {
        detail::noteTopLevel(this);
        keepAboveOwner();
        prepareWindowMemory(widget());  // a window made native above: while its content is built
    }
    if (visible_) show();
}

// A window owned by another window stays above it (the window manager keeps a transient
// window over its owner), so a click on a window disabled beneath a modal one cannot bury
// the modal one.
void XbpPart::keepAboveOwner() {
    XbpPtr o = owner();
    XbpPtr ownerTop = o ? o->topLevel() : nullptr;
    QWidget* w = widget();
    if (!w || !ownerTop || ownerTop.get() == this || ownerTop == AppDesktop() || !ownerTop->widget()) return;
    QWidget* ow = ownerTop->widget()->window();
    if (!ow || ow == w) return;
    w->winId();
    ow->winId();
    if (QWindow* h = w->windowHandle()) h->setTransientParent(ow->windowHandle());
}

void XbpPart::configure(const Value& parent, const Value& owner, const Value& pos,
                        const Value& size, const Value& presParam, const Value& visible) {
    if (XbpPtr p = partOf(parent); p && p != this->parent()) setParent(p);
    if (XbpPtr o = partOf(owner)) owner_ = o;
    if (pos.isArray()) setPos(pointOf(pos, pos_));
    if (size.isArray()) setSize(sizeOf(size, size_));
    if (presParam.isArray()) setPresParam(presParam);
    if (visible.isLogical()) visible.l() ? show() : hide();
    if (created_) invalidateRect();
}

void XbpPart::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // Dropping its queued events below may let go of the last holder of this part.
    const std::shared_ptr<Object> keep = weak_from_this().lock();
    if (QWidget* w = widget(); w && w->isWindow()) detail::noteClosing(this);
    beforeDestroy();
    std::vector<XbpPtr> kids = children_;
    for (auto& k : kids) k->destroy();
    children_.clear();
    modalRemove(this);
    detail::forget(this);
    detachFromParent();
    if (QWidget* w = widget()) {
        w->setProperty(kPartProperty, QVariant());
        if (QWidget* c = clientWidget(); c && c != w) c->setProperty(kPartProperty, QVariant());
        if (w->isWindow()) {
            w->setProperty(kClosedProperty, true);
            QWidget* next = windowAfter(this);
            detail::redirectKeysOfClosedWindow(w, next);
            detail::handKeyboardOn(w, next, [w] { w->hide(); });
        }
        w->hide();
        w->deleteLater();
    }
    q_->widget = nullptr;
    created_ = false;
    releaseLinks();
}

// A destroyed part lets go of what may point back at it or its window: the callback blocks
// (a controller's handlers hold the controller), the cargo (a drawing area's cargo is its
// dialog) and a controller link. Otherwise such cycles would keep every closed window alive.
void XbpPart::releaseLinks() {
    for (Value& s : slots_) s = Value();
    cargo = Value();
    if (hasMember("controller")) set("controller", Value());
}

void XbpPart::attachToParent() {
    if (XbpPtr p = parent()) {
        auto& list = p->children_;
        if (std::find(list.begin(), list.end(), selfPart()) == list.end()) list.push_back(selfPart());
    }
}

void XbpPart::detachFromParent() {
    if (XbpPtr p = parent()) {
        auto& list = p->children_;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const XbpPtr& c) { return c.get() == this; }),
                   list.end());
    }
}

QWidget* XbpPart::makeWidget(QWidget* parentWidget) { return new QWidget(parentWidget); }

void XbpPart::setWidget(QWidget* w) {
    q_->widget = w;
    if (!w) return;
    w->setProperty(kPartProperty, QVariant::fromValue<void*>(this));
    if (QWidget* c = clientWidget(); c && c != w) c->setProperty(kPartProperty, QVariant::fromValue<void*>(this));
}

QWidget* XbpPart::widget() const { return q_->widget.data(); }
QWidget* XbpPart::clientWidget() const { return widget(); }

bool XbpPart::isClosedWindow(const QWidget* window) {
    return window && window->property(kClosedProperty).toBool();
}

XbpPart* XbpPart::fromWidget(const QObject* o) {
    for (; o; o = o->parent()) {
        if (XbpPart* p = partAt(o)) return p;
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) break;
    }
    return nullptr;
}

// ---- tree ------------------------------------------------------------------------------

void XbpPart::setOwner(const XbpPtr& o) { owner_ = o; }

XbpPtr XbpPart::setParent(const XbpPtr& newParent) {
    XbpPtr old = parent();
    if (!newParent || newParent == old) return old;
    if (created_) detachFromParent();
    parent_ = newParent;
    if (created_) {
        attachToParent();
        if (QWidget* w = widget()) {
            w->setParent(newParent->clientWidget(), w->windowFlags());
            applyGeometry();
            if (visible_) w->show();
        }
    }
    return old;
}

Value XbpPart::setName(const Value& name) {
    Value old = name_;
    name_ = name;
    return old;
}

XbpPtr XbpPart::childFromName(const Value& name) const {
    for (const auto& c : children_) {
        if (!c->name_.isNil() && c->name_.exactEquals(name)) return c;
        if (XbpPtr d = c->childFromName(name)) return d;
    }
    return nullptr;
}

XbpPtr XbpPart::topLevel() {
    XbpPtr p = selfPart();
    while (p) {
        XbpPtr up = p->parent();
        if (!up || up == AppDesktop()) return p;
        p = up;
    }
    return p;
}

// ---- state -----------------------------------------------------------------------------

bool XbpPart::show() {
    visible_ = true;
    QWidget* w = widget();
    if (!w) return false;
    if (w->isWindow()) {
        askFrameOnce(w);
        fitToFrame();
    }
    w->show();
    if (w->isWindow()) {
        fitToFrame();
        prepareWindowMemory(w);
        raiseWindow(w);
        if (!modalTop() || modalTop().get() == this) w->activateWindow();
    }
    return true;
}

bool XbpPart::hide() {
    visible_ = false;
    if (QWidget* w = widget()) {
        if (w->isWindow() && w->isVisible()) detail::handKeyboardOn(w, windowAfter(this), [w] { w->hide(); });
        w->hide();
    }
    return widget() != nullptr;
}

bool XbpPart::isVisible() const {
    QWidget* w = widget();
    return w ? w->isVisible() : false;
}

bool XbpPart::enable() {
    enabled_ = true;
    QWidget* w = widget();
    if (!w) return true;
    // A window blocked by a modal one stays without input until the modal one is gone.
    if (w->isWindow()) detail::noteTopLevel(this);
    else w->setEnabled(true);
    applyPresParam();
    return true;
}

bool XbpPart::disable() {
    enabled_ = false;
    if (QWidget* w = widget()) {
        w->setEnabled(false);
        applyPresParam();
    }
    return true;
}

bool XbpPart::isEnabled() const { return enabled_; }

bool XbpPart::hasInputFocus() const {
    XbpPtr f = focusPart();
    return f && f.get() == this;
}

bool XbpPart::toFront() {
    QWidget* w = widget();
    if (!w) return false;
    raiseWindow(w);
    if (w->isWindow()) w->activateWindow();
    return true;
}

bool XbpPart::lockUpdate(bool on) {
    bool old = updatesLocked_;
    updatesLocked_ = on;
    if (QWidget* w = widget()) {
        w->setUpdatesEnabled(!on);
        if (!on) w->update();
    }
    return old;
}

void XbpPart::invalidateRect(const Value& rect) {
    QWidget* w = widget();
    if (!w) return;
    if (rect.isArray() && rect.size() >= 4) {
        int x1 = intOf(rect.at(1), 0), y1 = intOf(rect.at(2), 0);
        int x2 = intOf(rect.at(3), 0), y2 = intOf(rect.at(4), 0);
        int h = w->height();
        w->update(QRect(QPoint(std::min(x1, x2), h - std::max(y1, y2)),
                        QPoint(std::max(x1, x2), h - std::min(y1, y2))));
    } else {
        w->update();
    }
}

// ---- presentation parameters -----------------------------------------------------------

Value XbpPart::presParam() const {
    std::vector<Value> items;
    for (const auto& [code, v] : pp_) items.push_back(Value::array({Value(code), v}));
    return Value::array(std::move(items));
}

void XbpPart::setPresParam(const Value& list) {
    if (!list.isArray()) return;
    for (size_t i = 1; i <= list.size(); ++i) {
        Value pair = list.at(i);
        if (!pair.isArray() || pair.size() < 2 || !pair.at(1).isNum()) continue;
        int code = static_cast<int>(pair.at(1).n());
        auto it = std::find_if(pp_.begin(), pp_.end(), [code](auto& e) { return e.first == code; });
        if (it != pp_.end()) it->second = pair.at(2);
        else pp_.emplace_back(code, pair.at(2));
    }
    if (created_) applyPresParam();
}

Value XbpPart::presParamValue(int code) const {
    for (const auto& [c, v] : pp_)
        if (c == code) return v;
    return {};
}

int XbpPart::colorFG() const {
    Value v = presParamValue(XBP_PP_FGCLR);
    if (v.isNum()) return static_cast<int>(v.n());
    XbpPtr p = parent();
    return p && p.get() != this ? p->colorFG() : XBPSYSCLR_BLACK;
}

int XbpPart::colorBG() const {
    Value v = presParamValue(XBP_PP_BGCLR);
    if (v.isNum()) return static_cast<int>(v.n());
    XbpPtr p = parent();
    return p && p.get() != this ? p->colorBG() : 0;
}

Value XbpPart::setColorFG(const Value& color) {
    Value old(colorFG());
    if (color.isNum()) setPresParam(Value::array({Value::array({Value(XBP_PP_FGCLR), color})}));
    return old;
}

Value XbpPart::setColorBG(const Value& color) {
    Value old(colorBG());
    if (color.isNum()) setPresParam(Value::array({Value::array({Value(XBP_PP_BGCLR), color})}));
    return old;
}

std::string XbpPart::fontCompoundName() const {
    Value v = presParamValue(XBP_PP_COMPOUNDNAME);
    if (v.isChar()) return v.str();
    XbpPtr p = parent();
    return p && p.get() != this ? p->fontCompoundName() : std::string();
}

Value XbpPart::setFontCompoundName(const Value& name) {
    Value old(fontCompoundName());
    if (name.isChar()) setPresParam(Value::array({Value::array({Value(XBP_PP_COMPOUNDNAME), name})}));
    return old;
}

QFont XbpPart::qfont() const {
    std::string n = fontCompoundName();
    return n.empty() ? defaultFont() : compoundFont(n);
}

void XbpPart::applyPresParam() {
    QWidget* w = widget();
    if (!w) return;
    QPalette pal = w->palette();
    const QPalette app = QApplication::palette();
    // A part the program disabled keeps the toolkit's disabled look whatever colours it was
    // given; a part that is only blocked with its window (by a modal one) keeps its colours.
    auto set = [&pal, &app, own = enabled_](QPalette::ColorRole role, const QColor& c) {
        pal.setColor(QPalette::Active, role, c);
        pal.setColor(QPalette::Inactive, role, c);
        pal.setColor(QPalette::Disabled, role, own ? c : app.color(QPalette::Disabled, role));
    };
    Value fg = presParamValue(XBP_PP_FGCLR);
    if (fg.isNum()) {
        QColor c = windowColor(static_cast<int>(fg.n()));
        if (!c.isValid()) c = app.color(QPalette::WindowText);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) set(role, c);
    }
    // The role the widget fills with: entry fields their base, buttons their face, the rest
    // their window. Only that role is set, so that children keep their own.
    const bool entry = w->inherits("QLineEdit") || w->inherits("QAbstractScrollArea") ||
                       w->inherits("QAbstractSpinBox");
    const QPalette::ColorRole role = entry                              ? QPalette::Base
                                     : w->inherits("QAbstractButton") ? QPalette::Button
                                                                      : QPalette::Window;
    Value bg = presParamValue(XBP_PP_BGCLR);
    if (entry && w->property("readOnly").toBool()) {
        // An edit that cannot be edited shows the window face, never the entry or focus colours.
        set(role, app.color(QPalette::Active, QPalette::Window));
    } else if (bg.isNum()) {
        int n = static_cast<int>(bg.n());
        QColor c = windowColor(n);
        set(role, c.isValid() ? c : app.color(QPalette::Active, role));
        w->setAutoFillBackground(!isTransparentColor(n) && (c.isValid() || w->isWindow()));
    } else if (entry) {
        set(role, app.color(QPalette::Active, role));
    }
    w->setPalette(pal);
    syncTextureFill(w);
    if (presParamValue(XBP_PP_COMPOUNDNAME).isChar()) w->setFont(qfont());
    w->update();
}

// ---- geometry --------------------------------------------------------------------------

int XbpPart::clientHeight() const {
    if (this == AppDesktop().get()) return desktopSize().h;
    QWidget* c = clientWidget();
    return c ? c->height() : size_.h;
}

namespace {

bool decoratedWindow(const QWidget* w) {
    return w && w->isWindow() && w->windowType() != Qt::Popup && !(w->windowFlags() & Qt::FramelessWindowHint);
}

// The frame of the window decorated last: a window placed before the window manager has
// decorated it gets the same.
XbpFrame& lastFrame() {
    static XbpFrame f;
    return f;
}

// Before the first decorated window is shown, the window manager is asked for its frame,
// so that the window appears at its place and size at once instead of being fitted (moved,
// laid out and drawn again) when the decoration arrives. A window that gets another frame
// is fitted then as before.
void askFrameOnce(QWidget* w) {
    static bool asked = false;
    if (asked || !decoratedWindow(w)) return;
    asked = true;
    if (const auto m = detail::windowManagerFrame()) lastFrame() = {m->left(), m->top(), m->right(), m->bottom()};
}

}  // namespace

XbpFrame XbpPart::frame() const {
    QWidget* w = widget();
    if (!decoratedWindow(w)) return {};
    if (QWindow* h = w->windowHandle(); h && h->isVisible()) {
        const QMargins m = h->frameMargins();
        if (!m.isNull()) lastFrame() = {m.left(), m.top(), m.right(), m.bottom()};
    }
    return lastFrame();
}

bool XbpPart::fitToFrame() {
    if (frame() == frameApplied_) return false;
    applyGeometry();
    sizeChanged();
    relayoutChildren();
    return true;
}

XbpSize XbpPart::clientSize() const {
    QWidget* w = widget();
    return w ? XbpSize{w->width(), w->height()} : size_;
}

void XbpPart::applyGeometry() {
    QWidget* w = widget();
    if (!w) return;
    XbpPtr p = parent();
    int ph = p ? p->clientHeight() : desktopSize().h;
    if (!w->isWindow() || w->windowType() == Qt::Popup) {
        w->setGeometry(pos_.x, ph - pos_.y - size_.h, size_.w, size_.h);
        return;
    }
    // A window's position is that of its frame, so its title bar stays on the screen; its
    // size is the frame's too, unless it is sized by its content.
    const XbpFrame f = frame();
    frameApplied_ = f;
    const XbpFrame inner = sizeIncludesFrame() ? f : XbpFrame{};
    w->resize(std::max(1, size_.w - inner.width()), std::max(1, size_.h - inner.height()));
    const int outerHeight = sizeIncludesFrame() ? size_.h : size_.h + f.height();
    w->move(pos_.x, ph - pos_.y - outerHeight);
}

bool XbpPart::setPos(XbpPoint p) {
    XbpPoint old = pos_;
    pos_ = p;
    applyGeometry();
    if (created_ && !(old == p)) PostAppEvent(xbeP_Move, pointValue(old), pointValue(p), selfPart());
    return true;
}

bool XbpPart::setSize(XbpSize s) {
    XbpSize old = size_;
    size_ = s;
    applyGeometry();
    sizeChanged();
    relayoutChildren();
    if (created_ && !(old == s)) PostAppEvent(xbeP_Resize, sizeValue(old), sizeValue(s), selfPart());
    return true;
}

bool XbpPart::setPosAndSize(XbpPoint p, XbpSize s) {
    setPos(p);
    return setSize(s);
}

void XbpPart::relayout() { applyGeometry(); }

void XbpPart::relayoutChildren() {
    for (auto& c : children_) c->applyGeometry();
}

void XbpPart::nativeGeometryChanged() {
    QWidget* w = widget();
    if (!w || !w->isWindow()) return;
    // The window manager has decorated the window meanwhile: the frame keeps the size the
    // program gave it and the content becomes smaller.
    if (fitToFrame()) return;
    // Only the size follows the window manager; the position stays the program's (window
    // managers and platforms shift frames by their decorations).
    const XbpFrame inner = sizeIncludesFrame() ? frameApplied_ : XbpFrame{};
    XbpSize ns{w->width() + inner.width(), w->height() + inner.height()};
    if (!(ns == size_)) {
        XbpSize old = size_;
        size_ = ns;
        sizeChanged();
        relayoutChildren();
        PostAppEvent(xbeP_Resize, sizeValue(old), sizeValue(ns), selfPart());
    }
}

XbpPoint XbpPart::toPartPoint(int qx, int qy) const {
    QWidget* w = widget();
    int h = w ? w->height() : size_.h;
    return {qx, h - qy};
}

void XbpPart::toWidgetPoint(XbpPoint p, int& qx, int& qy) const {
    QWidget* w = widget();
    int h = w ? w->height() : size_.h;
    qx = p.x;
    qy = h - p.y;
}

// ---- painting ----------------------------------------------------------------------------

void XbpPart::setPaintHook(PaintHook hook) {
    paintHook_ = std::move(hook);
    if (QWidget* w = widget()) w->update();
}

void XbpPart::nativePaint(QPainter& painter, const QRect& r) {
    if (paintHook_) {
        painter.save();
        paintHook_(painter, r);
        painter.restore();
    }
    if (!slot(Slot::Paint).isBlock()) return;
    int h = widget() ? widget()->height() : size_.h;
    PostAppEvent(xbeP_Paint,
                 Value::array({Value(r.left()), Value(h - r.bottom() - 1), Value(r.right() + 1), Value(h - r.top())}),
                 Value(), selfPart());
}

// ---- slots and events ------------------------------------------------------------------

Value XbpPart::setSlot(Slot s, const Value& block) {
    Value& cell = slots_[static_cast<int>(s)];
    Value old = cell;
    cell = block.isBlock() ? block : Value();
    return old;
}

Value XbpPart::callSlot(Slot s, const Value& mp1, const Value& mp2) {
    Value b = slot(s);  // a copy: the block may replace its own slot
    if (!b.isBlock()) return {};
    return evalBlock(b, {mp1, mp2, Value(self())});
}

Value XbpPart::handleEvent(int nEvent, const Value& mp1, const Value& mp2) {
    if (destroyed_) return {};
    switch (nEvent) {
    case xbeP_Keyboard: keyboard(intOf(mp1, 0)); break;
    case xbeP_Close: close(mp1, mp2); break;
    case xbeP_SetInputFocus: setInputFocus(mp1, mp2); break;
    case xbeP_KillInputFocus: killInputFocus(mp1, mp2); break;
    case xbeP_SetDisplayFocus: setDisplayFocus(mp1, mp2); break;
    case xbeP_KillDisplayFocus: killDisplayFocus(mp1, mp2); break;
    case xbeP_Activate: activate(mp1, mp2); break;
    case xbeP_ItemSelected: itemSelected(mp1, mp2); break;
    case xbeP_ItemMarked: itemMarked(mp1, mp2); break;
    case xbeP_TabActivate: tabActivate(mp1, mp2); break;
    case xbeP_Scroll: scroll(mp1, mp2); break;
    case xbeP_Paint: paint(mp1); break;
    case xbeP_Resize: resize(mp1, mp2); break;
    case xbeP_Move: move(mp1, mp2); break;
    case xbeP_EndSpin: endSpin(mp1, mp2); break;
    case xbeM_LbDown: lbDown(mp1, mp2); break;
    case xbeM_LbUp: lbUp(mp1, mp2); break;
    case xbeM_LbDblClick: lbDblClick(mp1, mp2); break;
    case xbeM_RbDown: rbDown(mp1, mp2); break;
    case xbeM_RbUp: rbUp(mp1, mp2); break;
    case xbeM_Motion: callSlot(Slot::MotionNotify, mp1, mp2); break;
    case xbeP_Quit: callSlot(Slot::Quit, mp1, mp2); break;
    default: break;  // the neutral event and unknown numbers do nothing
    }
    return Value(self());
}

void XbpPart::keyboard(int nKey) {
    callSlot(Slot::Keyboard, Value(nKey), Value());
    if (!destroyed_) defaultKey(nKey);
}

void XbpPart::defaultKey(int nKey) {
    if (nKey == xbeK_TAB || nKey == xbeK_SH_TAB) return;  // focus moves are the program's
    QWidget* w = widget();
    NativeKey nk = nativeKey(nKey);
    if (!w || !nk.valid()) return;
    QWidget* target = QApplication::focusWidget();
    if (!target || (target != w && !w->isAncestorOf(target))) target = w->focusProxy() ? w->focusProxy() : w;
    Qt::KeyboardModifiers mods;
    if (nk.mods & kmShift) mods |= Qt::ShiftModifier;
    if (nk.mods & kmCtrl) mods |= Qt::ControlModifier;
    if (nk.mods & kmAlt) mods |= Qt::AltModifier;
    if (nk.mods & kmKeypad) mods |= Qt::KeypadModifier;
    QString text = QString::fromStdU16String(nk.text);
    QKeyEvent press(QEvent::KeyPress, nk.qtKey, mods, text);
    QKeyEvent release(QEvent::KeyRelease, nk.qtKey, mods, text);
    QPointer<QWidget> guard(target);
    replay(&press, target);
    if (guard) replay(&release, target);
}

bool XbpPart::replay(QEvent* e, QWidget* target) {
    QWidget* t = target ? target : widget();
    if (!t) return false;
    detail::ReplayGuard g;
    return QApplication::sendEvent(t, e);
}

void XbpPart::close(const Value& mp1, const Value& mp2) { callSlot(Slot::Close, mp1, mp2); }
void XbpPart::setInputFocus(const Value& mp1, const Value& mp2) { callSlot(Slot::SetInputFocus, mp1, mp2); }
void XbpPart::killInputFocus(const Value& mp1, const Value& mp2) { callSlot(Slot::KillInputFocus, mp1, mp2); }
void XbpPart::setDisplayFocus(const Value& mp1, const Value& mp2) { callSlot(Slot::SetDisplayFocus, mp1, mp2); }
void XbpPart::killDisplayFocus(const Value& mp1, const Value& mp2) { callSlot(Slot::KillDisplayFocus, mp1, mp2); }
void XbpPart::activate(const Value& mp1, const Value& mp2) { callSlot(Slot::Activate, mp1, mp2); }
void XbpPart::itemSelected(const Value& mp1, const Value& mp2) { callSlot(Slot::ItemSelected, mp1, mp2); }
void XbpPart::itemMarked(const Value& mp1, const Value& mp2) { callSlot(Slot::ItemMarked, mp1, mp2); }
void XbpPart::tabActivate(const Value& mp1, const Value& mp2) { callSlot(Slot::TabActivate, mp1, mp2); }
void XbpPart::scroll(const Value& mp1, const Value& mp2) { callSlot(Slot::Scroll, mp1, mp2); }
void XbpPart::paint(const Value& rect) { callSlot(Slot::Paint, rect, Value()); }
void XbpPart::resize(const Value& o, const Value& n) { callSlot(Slot::Resize, o, n); }
void XbpPart::move(const Value& o, const Value& n) { callSlot(Slot::Move, o, n); }
void XbpPart::endSpin(const Value& mp1, const Value& mp2) { callSlot(Slot::EndSpin, mp1, mp2); }

void XbpPart::lbDown(const Value& pos, const Value& mp2) {
    callSlot(Slot::LbDown, pos, mp2);
    mouseDefault(xbeM_LbDown, pos);
}
void XbpPart::lbUp(const Value& pos, const Value& mp2) {
    callSlot(Slot::LbUp, pos, mp2);
    mouseDefault(xbeM_LbUp, pos);
}
void XbpPart::lbDblClick(const Value& pos, const Value& mp2) {
    callSlot(Slot::LbDblClick, pos, mp2);
    mouseDefault(xbeM_LbDblClick, pos);
}
void XbpPart::rbDown(const Value& pos, const Value& mp2) {
    callSlot(Slot::RbDown, pos, mp2);
    mouseDefault(xbeM_RbDown, pos);
}
void XbpPart::rbUp(const Value& pos, const Value& mp2) {
    callSlot(Slot::RbUp, pos, mp2);
    mouseDefault(xbeM_RbUp, pos);
}

void XbpPart::mouseDefault(int nEvent, const Value& pos) {
    if (destroyed_ || !widget()) return;
    if (detail::replayNativeMouse(this, nEvent)) return;
    // No native event recorded (posted by code): a synthetic one at the given position.
    int qx = 0, qy = 0;
    toWidgetPoint(pointOf(pos, {size_.w / 2, size_.h / 2}), qx, qy);
    QPointF lp(qx, qy);
    QPointF gp = widget()->mapToGlobal(lp);
    bool right = nEvent == xbeM_RbDown || nEvent == xbeM_RbUp;
    auto button = right ? Qt::RightButton : Qt::LeftButton;
    QEvent::Type t = (nEvent == xbeM_LbDown || nEvent == xbeM_RbDown) ? QEvent::MouseButtonPress
                     : nEvent == xbeM_LbDblClick                      ? QEvent::MouseButtonDblClick
                                                                      : QEvent::MouseButtonRelease;
    auto buttons = t == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(t, lp, gp, button, buttons, Qt::NoModifier);
    replay(&e);
}

}  // namespace zev::xbp

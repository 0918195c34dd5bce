#include "platform/xbp/xbpdialog.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/base/cp850.h"
#include "platform/xbp/events.h"
#include "platform/xbp/texture_fill.h"
#include "platform/xbp/xbpbitmap.h"

namespace zev::xbp {

namespace {

// The drawing area's widget: background by palette (a picture tiled by paintTexture), then the
// graphics hook.
class DrawingWidget : public QWidget {
public:
    explicit DrawingWidget(QWidget* parent) : QWidget(parent) { tilesOwnTexture(this); }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::PaletteChange) syncTextureFill(this);
        QWidget::changeEvent(e);
    }

    void paintEvent(QPaintEvent* e) override {
        paintTexture(this, e->region());
        QWidget::paintEvent(e);
        XbpPart* part = XbpPart::fromWidget(this);
        if (!part || part->widget() != this) return;
        QPainter p(this);
        part->nativePaint(p, e->rect());
    }
};

Value boolMember(bool XbpDialog::*field, Object& o) { return Value(static_cast<XbpDialog&>(o).*field); }

void describeFlag(ClassDesc& d, const char* name, bool XbpDialog::*field) {
    d.member(name, [field](Object& o) { return boolMember(field, o); },
             [field](Object& o, const Value& v) { static_cast<XbpDialog&>(o).*field = v.isLogical() && v.l(); });
}

void describeInt(ClassDesc& d, const char* name, int XbpDialog::*field) {
    d.member(name, [field](Object& o) { return Value(static_cast<XbpDialog&>(o).*field); },
             [field](Object& o, const Value& v) {
                 static_cast<XbpDialog&>(o).*field = v.isNum() ? static_cast<int>(v.n()) : 0;
             });
}

}  // namespace

// ---- XbpIWindow ----------------------------------------------------------------------------

const ClassDesc& XbpIWindow::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpIWindow", {&XbpPart::xbpDesc()});
        c.member("bitmap", [](Object& o) { return Value(static_cast<XbpIWindow&>(o).bitmap); },
                 [](Object& o, const Value& v) {
                     static_cast<XbpIWindow&>(o).bitmap = v.isNum() ? static_cast<int>(v.n()) : 0;
                 });
        return c;
    }();
    return d;
}

QWidget* XbpIWindow::makeWidget(QWidget* parentWidget) {
    auto* w = new DrawingWidget(parentWidget);
    if (!parentWidget) w->setWindowFlags(Qt::Window);
    return w;
}

void XbpIWindow::afterCreate() { applyBitmap(); }

void XbpIWindow::configure(const Value& parent, const Value& owner, const Value& pos,
                           const Value& size, const Value& presParam, const Value& visible) {
    XbpPart::configure(parent, owner, pos, size, presParam, visible);
    applyBitmap();
}

void XbpIWindow::applyBitmap() {
    QWidget* w = widget();
    if (!w || bitmap <= 0) return;
    QImage img = bitmapResource(bitmap);
    if (img.isNull()) return;  // pictures not installed: the background colour stays
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, QBrush(img));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    syncTextureFill(w);
    w->update();
}

// ---- XbpDialog -----------------------------------------------------------------------------

const ClassDesc& XbpDialog::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpDialog", {&XbpPart::xbpDesc()});
        c.member("title", [](Object& o) { return static_cast<XbpDialog&>(o).title; },
                 [](Object& o, const Value& v) { static_cast<XbpDialog&>(o).setTitle(v); });
        describeFlag(c, "taskList", &XbpDialog::taskList);
        describeFlag(c, "minButton", &XbpDialog::minButton);
        describeFlag(c, "maxButton", &XbpDialog::maxButton);
        describeFlag(c, "sysMenu", &XbpDialog::sysMenu);
        describeFlag(c, "titleBar", &XbpDialog::titleBar);
        describeFlag(c, "moveWithOwner", &XbpDialog::moveWithOwner);
        describeInt(c, "border", &XbpDialog::border);
        describeInt(c, "icon", &XbpDialog::icon);
        c.member("drawingArea", [](Object& o) {
            auto da = static_cast<XbpDialog&>(o).drawingArea();
            return da ? Value(ObjectPtr(da)) : Value();
        }, {}, Access::ReadOnly);
        c.method("setModalState", [](Object& o, Args& a) {
            return Value(static_cast<XbpDialog&>(o).setModalState(a[0].isNum() ? int(a[0].n()) : 1));
        });
        c.method("getModalState", [](Object& o, Args&) { return Value(static_cast<XbpDialog&>(o).modalState()); });
        c.method("setFrameState", [](Object& o, Args& a) {
            return Value(static_cast<XbpDialog&>(o).setFrameState(a[0].isNum() ? int(a[0].n()) : 1));
        });
        c.method("getFrameState", [](Object& o, Args&) { return Value(static_cast<XbpDialog&>(o).frameState()); });
        c.method("setTitle", [](Object& o, Args& a) {
            Value old = static_cast<XbpDialog&>(o).title;
            if (a[0].isChar()) static_cast<XbpDialog&>(o).setTitle(a[0]);
            return old;
        });
        return c;
    }();
    return d;
}

QWidget* XbpDialog::makeWidget(QWidget* parentWidget) {
    auto* w = new QWidget(parentWidget);
    if (!parentWidget) {
        // A window owned by another window is its dialog: the window manager keeps it above.
        XbpPtr o = owner();
        XbpPtr ownerTop = o ? o->topLevel() : nullptr;
        const bool owned = ownerTop && ownerTop.get() != this && ownerTop != AppDesktop();
        Qt::WindowFlags f = (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
        if (titleBar) f |= Qt::WindowTitleHint;
        else f |= Qt::FramelessWindowHint;
        if (sysMenu) f |= Qt::WindowSystemMenuHint;
        if (minButton) f |= Qt::WindowMinimizeButtonHint;
        if (maxButton) f |= Qt::WindowMaximizeButtonHint;
        w->setWindowFlags(f);
        w->setWindowTitle(QString::fromStdU16String(toUtf16(title.isChar() ? title.str() : std::string())));
    }
    w->setFocusPolicy(Qt::ClickFocus);
    return w;
}

QWidget* XbpDialog::clientWidget() const {
    if (drawingArea_ && drawingArea_->widget()) return drawingArea_->widget();
    return widget();
}

int XbpDialog::clientHeight() const {
    QWidget* w = widget();
    return w ? w->height() : currentSize().h;
}

void XbpDialog::afterCreate() {
    drawingArea_ = XbpPart::make<XbpIWindow>();
    drawingArea_->create(Value(self()), Value(self()), pointValue({0, 0}), sizeValue(clientSize()),
                         Value(), Value(true));
}

void XbpDialog::sizeChanged() {
    if (drawingArea_ && drawingArea_->isCreated()) drawingArea_->setSize(clientSize());
}

void XbpDialog::beforeDestroy() { modalRemove(this); }

void XbpDialog::setTitle(const Value& t) {
    title = t;
    if (QWidget* w = widget(); w && w->isWindow())
        w->setWindowTitle(QString::fromStdU16String(toUtf16(t.isChar() ? t.str() : std::string())));
}

bool XbpDialog::setModalState(int state) {
    if (state == XBP_DISP_APPMODAL) modalPush(selfPart());
    else modalRemove(this);
    return true;
}

int XbpDialog::modalState() const { return isModal(this) ? XBP_DISP_APPMODAL : XBP_DISP_MODELESS; }

bool XbpDialog::setFrameState(int state) {
    QWidget* w = widget();
    frameState_ = state;
    if (!w || !w->isWindow()) return w != nullptr;
    switch (state) {
    case XBPDLG_FRAMESTAT_MINIMIZED: w->setWindowState(w->windowState() | Qt::WindowMinimized); break;
    case XBPDLG_FRAMESTAT_MAXIMIZED: w->setWindowState(Qt::WindowMaximized); break;
    default: w->setWindowState(Qt::WindowNoState); break;
    }
    return true;
}

}  // namespace zev::xbp

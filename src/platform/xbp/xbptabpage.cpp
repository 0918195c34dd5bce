#include "platform/xbp/xbptabpage.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::xbp {

namespace {

class TabPageWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* e) override {
        auto* page = dynamic_cast<XbpTabPage*>(XbpPart::fromWidget(this));
        if (!page || page->widget() != this) return;
        QPainter p(this);
        int tx = 0, tw = 0, th = page->tabHeight;
        page->tabRect(tx, tw);
        QColor face = palette().color(QPalette::Window);
        p.fillRect(QRect(tx, 0, tw, th), page->minimized() ? face.darker(108) : face);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(QRect(tx, 0, tw - 1, th));
        p.setPen(palette().color(QPalette::WindowText));
        QString t = QString::fromStdU16String(
            toUtf16(page->caption.isChar() ? stripTilde(page->caption.str()) : std::string()));
        p.drawText(QRect(tx, 0, tw, th), Qt::AlignCenter, t);
        if (!page->minimized()) {
            p.fillRect(QRect(0, th, width(), height() - th), face);
            p.setPen(palette().color(QPalette::Dark));
            p.drawRect(QRect(0, th, width() - 1, height() - th - 1));
        }
        page->nativePaint(p, e->rect());
    }

    // The wheel turned over the page or over a part on it that does not take the wheel.
    void wheelEvent(QWheelEvent* e) override {
        auto* page = dynamic_cast<XbpTabPage*>(XbpPart::fromWidget(this));
        const int notches = e->angleDelta().y() / 120;
        if (!page || page->widget() != this || notches == 0 || !page->scrollBar()->isVisible()) {
            e->ignore();
            return;
        }
        page->wheel(notches);
        e->accept();
    }

    // Parts come and go: the scroll bar is fitted once they are placed.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
            QPointer<QWidget> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (!self) return;
                    auto* page = dynamic_cast<XbpTabPage*>(XbpPart::fromWidget(self.data()));
                    if (page && page->widget() == self) page->updateScrollBar();
                },
                Qt::QueuedConnection);
        }
        return QWidget::event(e);
    }
};

}  // namespace

QWidget* XbpTabPage::makeWidget(QWidget* parentWidget) {
    auto* w = new TabPageWidget(parentWidget);
    bar_ = new QScrollBar(Qt::Vertical, w);
    bar_->hide();
    QObject::connect(bar_, &QScrollBar::valueChanged, w, [w](int v) {
        if (auto* page = dynamic_cast<XbpTabPage*>(XbpPart::fromWidget(w)); page && page->widget() == w)
            page->scrollTo(v);
    });
    return w;
}

void XbpTabPage::afterCreate() {
    applyState();
    QWidget* w = widget();
    QObject::connect(qApp, &QApplication::focusChanged, w, [w](QWidget*, QWidget* now) {
        if (auto* page = dynamic_cast<XbpTabPage*>(XbpPart::fromWidget(w)); page && page->widget() == w)
            page->scrollIntoView(now);
    });
}

// Where a part stands while the page is moved by `scrolled_`; one that would reach into the
// tab row is parked above the page (out of sight, the page clips it), so that it never
// covers the tabs and can still take the focus.
void XbpTabPage::placeScrolled() {
    constexpr int kParked = -100000;
    if (bar_ && bar_->value() != -scrolled_) {
        const QSignalBlocker quiet(bar_);
        bar_->setValue(-scrolled_);
    }
    for (const auto& c : childList()) {
        QWidget* cw = c->widget();
        if (!cw) continue;
        auto home = homeY_.find(cw);
        if (home == homeY_.end()) home = homeY_.emplace(cw, cw->y() - scrolled_).first;
        const int y = home->second + scrolled_;
        cw->move(cw->x(), y < tabHeight ? kParked : y);
    }
}

void XbpTabPage::scrollIntoView(QWidget* focused) {
    QWidget* w = widget();
    if (!w || minimized_ || !focused || focused == w || !w->isAncestorOf(focused)) return;
    QWidget* part = focused;  // the page's own child that holds the focused widget
    while (part->parentWidget() != w) part = part->parentWidget();
    const auto home = homeY_.find(part);
    const int y = home != homeY_.end() ? home->second + scrolled_ : part->y();
    const QRect r(focused->mapTo(part, QPoint(0, 0)) + QPoint(0, y), focused->size());
    const int top = tabHeight + 2, bottom = w->height() - 3;
    int dy = 0;
    if (r.bottom() > bottom) dy = bottom - r.bottom();
    else if (r.top() < top) dy = top - r.top();
    if (dy == 0) return;
    rememberHomes();
    scrolled_ += dy;
    updateScrollBar();
    placeScrolled();
}

void XbpTabPage::rememberHomes() {
    for (const auto& c : childList())
        if (QWidget* cw = c->widget(); cw && !homeY_.count(cw)) homeY_.emplace(cw, cw->y() - scrolled_);
}

int XbpTabPage::viewBottom() const {
    const QWidget* w = widget();
    return w ? w->height() - 3 : 0;
}

bool XbpTabPage::partsExtent(int& top, int& bottom) const {
    bool any = false;
    for (const auto& c : childList()) {
        const QWidget* cw = c->widget();
        if (!cw || !c->visibleFlag()) continue;
        const auto home = homeY_.find(cw);
        const int y = home != homeY_.end() ? home->second : cw->y() - scrolled_;
        top = any ? std::min(top, y) : y;
        bottom = any ? std::max(bottom, y + cw->height()) : y + cw->height();
        any = true;
    }
    return any;
}

void XbpTabPage::updateScrollBar() {
    QWidget* w = widget();
    if (!w || !bar_) return;
    rememberHomes();
    int top = 0, bottom = 0;
    const bool any = partsExtent(top, bottom);
    const int lo = any ? std::min(0, top - viewTop()) : 0;
    const int hi = any ? std::max(0, bottom - viewBottom()) : 0;
    const int extent = bar_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bar_->setGeometry(w->width() - extent - 1, tabHeight + 1, extent, std::max(0, w->height() - tabHeight - 2));
    {
        const QSignalBlocker quiet(bar_);
        bar_->setRange(lo, hi);
        bar_->setPageStep(std::max(1, viewBottom() - viewTop()));
        int step = 20;
        for (const auto& c : childList())
            if (QWidget* cw = c->widget(); cw && cw->height() > 0) {
                step = cw->height();
                break;
            }
        bar_->setSingleStep(step);
    }
    bar_->setVisible(!minimized_ && hi > lo);
    bar_->raise();
    if (-scrolled_ < lo || -scrolled_ > hi) scrollTo(-scrolled_);
}

void XbpTabPage::scrollTo(int offset) {
    if (!bar_) return;
    rememberHomes();
    const int v = std::clamp(offset, bar_->minimum(), bar_->maximum());
    if (v == -scrolled_) return;
    scrolled_ = -v;
    placeScrolled();
}

void XbpTabPage::wheel(int notches) {
    if (!bar_) return;
    // Three rows a notch, as desktop lists scroll.
    scrollTo(-scrolled_ - notches * 3 * bar_->singleStep());
}

void XbpTabPage::sizeChanged() { applyState(); }

void XbpTabPage::tabRect(int& x, int& w) const {
    int width = currentSize().w;
    x = width * preOffset / 100;
    w = std::max(10, width * (100 - postOffset) / 100 - x);
}

void XbpTabPage::applyState() {
    QWidget* w = widget();
    if (!w) return;
    int tx = 0, tw = 0;
    tabRect(tx, tw);
    // The page in front covers the pages behind it except their tabs: its own tab row shows
    // only its tab.
    const QRegion tab(tx, 0, tw, tabHeight + 1);
    if (minimized_) w->setMask(tab);
    else w->setMask(tab.united(QRegion(0, tabHeight, w->width(), std::max(0, w->height() - tabHeight))));
    for (const auto& c : childList())
        if (QWidget* cw = c->widget()) cw->setVisible(!minimized_ && c->visibleFlag());
    if (!minimized_) w->raise();
    updateScrollBar();
    w->update();
}

bool XbpTabPage::minimize() {
    minimized_ = true;
    applyState();
    return true;
}

bool XbpTabPage::maximize() {
    minimized_ = false;
    applyState();
    return true;
}

bool XbpTabPage::toFront() {
    if (QWidget* w = widget()) w->raise();
    return widget() != nullptr;
}

void XbpTabPage::lbDown(const Value& pos, const Value& mp2) {
    XbpPart::lbDown(pos, mp2);
    XbpPoint p = pointOf(pos);
    int tx = 0, tw = 0;
    tabRect(tx, tw);
    if (p.y >= currentSize().h - tabHeight && p.x >= tx && p.x < tx + tw)
        PostAppEvent(xbeP_TabActivate, Value(), Value(), selfPart());
}

const ClassDesc& XbpTabPage::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpTabPage", {&XbpPart::xbpDesc()});
        auto T = [](Object& o) -> XbpTabPage& { return static_cast<XbpTabPage&>(o); };
        c.member("caption", [T](Object& o) { return T(o).caption; },
                 [T](Object& o, const Value& v) {
                     T(o).caption = v;
                     if (QWidget* w = T(o).widget()) w->update();
                 });
        c.member("preOffset", [T](Object& o) { return Value(T(o).preOffset); },
                 [T](Object& o, const Value& v) { T(o).preOffset = v.isNum() ? int(v.n()) : 0; });
        c.member("postOffset", [T](Object& o) { return Value(T(o).postOffset); },
                 [T](Object& o, const Value& v) { T(o).postOffset = v.isNum() ? int(v.n()) : 0; });
        c.member("minimized", [T](Object& o) { return Value(T(o).minimized()); },
                 [T](Object& o, const Value& v) {
                     if (v.isLogical()) v.l() ? T(o).minimize() : T(o).maximize();
                 });
        c.method("minimize", [T](Object& o, Args&) { return Value(T(o).minimize()); });
        c.method("maximize", [T](Object& o, Args&) { return Value(T(o).maximize()); });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp

#include "platform/xbp/xbptabpage.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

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
};

}  // namespace

QWidget* XbpTabPage::makeWidget(QWidget* parentWidget) { return new TabPageWidget(parentWidget); }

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
    if (homeY_.empty())
        for (const auto& c : childList())
            if (QWidget* cw = c->widget()) homeY_.emplace(cw, cw->y());
    scrolled_ += dy;
    placeScrolled();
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

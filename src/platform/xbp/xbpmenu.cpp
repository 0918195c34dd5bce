#include "platform/xbp/xbpmenu.h"

#include <QMenu>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"

namespace zev::xbp {

namespace {

QString menuText(const Value& caption) {
    if (!caption.isChar()) return {};
    QString s = QString::fromStdU16String(toUtf16(caption.str()));
    s.replace('&', "&&");
    s.replace('~', '&');  // the marked letter chooses the item while the menu is open
    return s;
}

int intArg(const Value& v, int d) { return v.isNum() ? static_cast<int>(v.n()) : d; }

}  // namespace

XbpMenu::XbpMenu() { visible_ = false; }

QWidget* XbpMenu::makeWidget(QWidget*) {
    auto* m = new QMenu();
    return m;
}

QMenu* XbpMenu::menu() const { return qobject_cast<QMenu*>(widget()); }

void XbpMenu::rebuild() {
    QMenu* m = menu();
    if (!m) return;
    m->clear();
    m->setTitle(menuText(title));
    std::weak_ptr<XbpPart> weak = selfPart();
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        if (it.style == XBPMENUBAR_MIS_SEPARATOR) {
            m->addSeparator();
            continue;
        }
        QAction* a = m->addAction(menuText(it.caption));
        a->setEnabled(it.enabled);
        int n = static_cast<int>(i) + 1;
        QObject::connect(a, &QAction::triggered, m, [weak, n] {
            if (auto p = weak.lock(); p && !p->isDestroyed()) PostAppEvent(xbeP_ItemSelected, Value(n), Value(), p);
        });
    }
}

int XbpMenu::addItem(const Value& caption, const Value& block, int style, int attribute) {
    items_.push_back({caption, block, style, attribute, true});
    rebuild();
    return numItems();
}

bool XbpMenu::enableItem(int n) {
    if (n < 1 || n > numItems()) return false;
    items_[n - 1].enabled = true;
    rebuild();
    return true;
}

bool XbpMenu::disableItem(int n) {
    if (n < 1 || n > numItems()) return false;
    items_[n - 1].enabled = false;
    rebuild();
    return true;
}

bool XbpMenu::isItemEnabled(int n) const { return n >= 1 && n <= numItems() && items_[n - 1].enabled; }

bool XbpMenu::popUp(const XbpPtr& part, XbpPoint pos) {
    if (!isCreated()) create();
    QMenu* m = menu();
    if (!m) return false;
    rebuild();
    QPoint global = QCursor::pos();
    if (part && part->widget()) {
        int qx = 0, qy = 0;
        part->toWidgetPoint(pos, qx, qy);
        global = part->widget()->mapToGlobal(QPoint(qx, qy));
    }
    m->popup(global);
    return true;
}

bool XbpMenu::isOpen() const { return menu() && menu()->isVisible(); }

bool XbpMenu::choose(int n) {
    if (!isItemEnabled(n) || items_[n - 1].style == XBPMENUBAR_MIS_SEPARATOR) return false;
    if (QMenu* m = menu()) m->hide();
    PostAppEvent(xbeP_ItemSelected, Value(n), Value(), selfPart());
    return true;
}

void XbpMenu::itemSelected(const Value& mp1, const Value& mp2) {
    int n = intArg(mp1, 0);
    if (n >= 1 && n <= numItems() && items_[n - 1].block.isBlock()) {
        evalBlock(items_[n - 1].block, {Value(n), Value(), Value(self())});
        return;
    }
    XbpPart::itemSelected(mp1, mp2);
}

const ClassDesc& XbpMenu::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpMenu", {&XbpPart::xbpDesc()});
        auto M = [](Object& o) -> XbpMenu& { return static_cast<XbpMenu&>(o); };
        c.member("title", [M](Object& o) { return M(o).title; },
                 [M](Object& o, const Value& v) { M(o).title = v; });
        // addItem({caption, block, style, attribute})
        c.method("addItem", [M](Object& o, Args& a) {
            const Value& it = a[0];
            if (!it.isArray()) return Value(M(o).addItem(it));
            return Value(M(o).addItem(it.at(1), it.at(2), intArg(it.at(3), 0), intArg(it.at(4), 0)));
        });
        c.method("numItems", [M](Object& o, Args&) { return Value(M(o).numItems()); });
        c.method("enableItem", [M](Object& o, Args& a) { return Value(M(o).enableItem(intArg(a[0], 0))); });
        c.method("disableItem", [M](Object& o, Args& a) { return Value(M(o).disableItem(intArg(a[0], 0))); });
        c.method("isItemEnabled", [M](Object& o, Args& a) { return Value(M(o).isItemEnabled(intArg(a[0], 0))); });
        c.method("popUp", [M](Object& o, Args& a) {
            return Value(M(o).popUp(partOf(a[0]), pointOf(a[1])));
        });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp

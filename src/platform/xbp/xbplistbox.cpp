#include "platform/xbp/xbplistbox.h"

#include <QListWidget>

#include "platform/base/cp850.h"
#include "platform/xbp/events.h"

namespace zev::xbp {

namespace {

QString qs(const std::string& cp) { return QString::fromStdU16String(toUtf16(cp)); }
int intArg(const Value& v, int d) { return v.isNum() ? static_cast<int>(v.n()) : d; }

}  // namespace

QWidget* XbpListbox::makeWidget(QWidget* parentWidget) {
    auto* l = new QListWidget(parentWidget);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setContextMenuPolicy(Qt::NoContextMenu);
    for (const auto& t : pending_) l->addItem(qs(t));
    return l;
}

void XbpListbox::afterCreate() {
    auto* l = static_cast<QListWidget*>(widget());
    if (pendingMark_ > 0) mark(pendingMark_);
    std::weak_ptr<XbpPart> weak = selfPart();
    QObject::connect(l, &QListWidget::currentRowChanged, l, [weak](int row) {
        auto p = std::static_pointer_cast<XbpListbox>(weak.lock());
        if (!p || p->isDestroyed() || p->byCode_ || row < 0) return;
        PostAppEvent(xbeP_ItemMarked, Value(row + 1), Value(), p);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [weak](QListWidgetItem* item) {
        auto p = std::static_pointer_cast<XbpListbox>(weak.lock());
        if (!p || p->isDestroyed()) return;
        auto* lw = static_cast<QListWidget*>(p->widget());
        PostAppEvent(xbeP_ItemSelected, Value(lw->row(item) + 1), Value(), p);
    });
}

int XbpListbox::addItem(const std::string& text) {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l) {
        pending_.push_back(text);
        return static_cast<int>(pending_.size());
    }
    l->addItem(qs(text));
    return l->count();
}

bool XbpListbox::insItem(int n, const std::string& text) {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l) {
        if (n < 1 || n > static_cast<int>(pending_.size()) + 1) return false;
        pending_.insert(pending_.begin() + (n - 1), text);
        return true;
    }
    if (n < 1 || n > l->count() + 1) return false;
    l->insertItem(n - 1, qs(text));
    return true;
}

bool XbpListbox::delItem(int n) {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l) {
        if (n < 1 || n > static_cast<int>(pending_.size())) return false;
        pending_.erase(pending_.begin() + (n - 1));
        return true;
    }
    if (n < 1 || n > l->count()) return false;
    byCode_ = true;
    delete l->takeItem(n - 1);
    byCode_ = false;
    return true;
}

bool XbpListbox::setItem(int n, const std::string& text) {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l) {
        if (n < 1 || n > static_cast<int>(pending_.size())) return false;
        pending_[n - 1] = text;
        return true;
    }
    if (n < 1 || n > l->count()) return false;
    l->item(n - 1)->setText(qs(text));
    return true;
}

std::string XbpListbox::getItem(int n) const {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l) return (n >= 1 && n <= static_cast<int>(pending_.size())) ? pending_[n - 1] : std::string();
    if (n < 1 || n > l->count()) return {};
    return fromUtf16(l->item(n - 1)->text().toStdU16String());
}

int XbpListbox::numItems() const {
    auto* l = static_cast<QListWidget*>(widget());
    return l ? l->count() : static_cast<int>(pending_.size());
}

void XbpListbox::clear() {
    pending_.clear();
    if (auto* l = static_cast<QListWidget*>(widget())) {
        byCode_ = true;
        l->clear();
        byCode_ = false;
    }
}

int XbpListbox::marked() const {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l) return pendingMark_;
    QList<QListWidgetItem*> sel = l->selectedItems();
    return sel.isEmpty() ? 0 : l->row(sel.front()) + 1;
}

void XbpListbox::mark(int n) {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l) {
        pendingMark_ = n;
        return;
    }
    byCode_ = true;
    if (n >= 1 && n <= l->count()) {
        l->setCurrentRow(n - 1);
        l->scrollToItem(l->item(n - 1));
    } else {
        l->clearSelection();
    }
    byCode_ = false;
}

int XbpListbox::topItem() const {
    auto* l = static_cast<QListWidget*>(widget());
    if (!l || l->count() == 0) return 0;
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) + 1 : 1;
}

void XbpListbox::setTopItem(int n) {
    auto* l = static_cast<QListWidget*>(widget());
    if (l && n >= 1 && n <= l->count()) l->scrollToItem(l->item(n - 1), QAbstractItemView::PositionAtTop);
}

void XbpListbox::defaultKey(int nKey) {
    if (nKey == 13) {
        if (int m = marked()) PostAppEvent(xbeP_ItemSelected, Value(m), Value(), selfPart());
        return;
    }
    XbpPart::defaultKey(nKey);
}

const ClassDesc& XbpListbox::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpListbox", {&XbpPart::xbpDesc()});
        auto L = [](Object& o) -> XbpListbox& { return static_cast<XbpListbox&>(o); };
        auto text = [](const Value& v) { return v.isChar() ? v.str() : std::string(); };
        c.method("addItem", [L, text](Object& o, Args& a) { return Value(L(o).addItem(text(a[0]))); });
        c.method("insItem", [L, text](Object& o, Args& a) { return Value(L(o).insItem(intArg(a[0], 0), text(a[1]))); });
        c.method("delItem", [L](Object& o, Args& a) { return Value(L(o).delItem(intArg(a[0], 0))); });
        c.method("setItem", [L, text](Object& o, Args& a) { return Value(L(o).setItem(intArg(a[0], 0), text(a[1]))); });
        c.method("getItem", [L](Object& o, Args& a) { return Value(L(o).getItem(intArg(a[0], 0))); });
        c.method("numItems", [L](Object& o, Args&) { return Value(L(o).numItems()); });
        c.method("clear", [L](Object& o, Args&) {
            L(o).clear();
            return Value(true);
        });
        // getData(): the marked items as an array of numbers; setData({n}) marks item n.
        c.method("getData", [L](Object& o, Args&) {
            int m = L(o).marked();
            return m ? Value::array({Value(m)}) : Value::array();
        });
        c.method("setData", [L](Object& o, Args& a) {
            int n = a[0].isArray() ? (a[0].size() ? intArg(a[0].at(1), 0) : 0) : intArg(a[0], 0);
            L(o).mark(n);
            return Value(true);
        });
        c.method("getTopItem", [L](Object& o, Args&) { return Value(L(o).topItem()); });
        c.method("setTopItem", [L](Object& o, Args& a) {
            L(o).setTopItem(intArg(a[0], 1));
            return Value(true);
        });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp

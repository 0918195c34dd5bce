#include "platform/xbp/xbpbuttons.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::xbp {

namespace {

QString shown(const Value& caption) {
    if (!caption.isChar()) return {};
    // Qt reads '&' as a mnemonic: show it literally; the '~' marks are the program's.
    QString s = QString::fromStdU16String(toUtf16(stripTilde(caption.str())));
    return s.replace('&', "&&");
}

}  // namespace

// ---- common ---------------------------------------------------------------------------------

QAbstractButton* XbpButtonBase::button() const { return qobject_cast<QAbstractButton*>(widget()); }

bool XbpButtonBase::setCaption(const Value& c) {
    caption_ = c;
    if (QAbstractButton* b = button()) b->setText(shown(c));
    return true;
}

void XbpButtonBase::afterCreate() {
    QAbstractButton* b = button();
    if (!b) return;
    b->setText(shown(caption_));
    b->setFocusPolicy(Qt::StrongFocus);
    std::weak_ptr<XbpPart> weak = selfPart();
    QObject::connect(b, &QAbstractButton::clicked, b, [weak] {
        auto p = std::static_pointer_cast<XbpButtonBase>(weak.lock());
        if (!p || p->isDestroyed()) return;
        if (p->dataLink.isBlock()) evalBlock(p->dataLink, {p->getData()});
        PostAppEvent(xbeP_Activate, p->activateParam(), Value(), p);
    });
}

void XbpButtonBase::describeButton(ClassDesc& c) {
    auto B = [](Object& o) -> XbpButtonBase& { return static_cast<XbpButtonBase&>(o); };
    c.member("caption", [B](Object& o) { return B(o).caption(); },
             [B](Object& o, const Value& v) { B(o).setCaption(v); });
    c.method("setCaption", [B](Object& o, Args& a) {
        if (a.count() == 0) return B(o).caption();
        return Value(B(o).setCaption(a[0]));
    });
}

// Check boxes, radio buttons and 3-state boxes are data-aware: a data link and its methods.
// A push button has no data, so controllers never take it for an entry control.
void XbpButtonBase::describeDataButton(ClassDesc& c) {
    describeButton(c);
    auto B = [](Object& o) -> XbpButtonBase& { return static_cast<XbpButtonBase&>(o); };
    c.var("dataLink", &XbpButtonBase::dataLink);
    c.method("getData", [B](Object& o, Args&) { return B(o).getData(); });
    c.method("setData", [B](Object& o, Args& a) {
        Value v = a.count() > 0 ? a[0] : (B(o).dataLink.isBlock() ? evalBlock(B(o).dataLink) : Value());
        B(o).setData(v);
        return Value(true);
    });
}

// ---- push button ------------------------------------------------------------------------------

QWidget* XbpPushButton::makeWidget(QWidget* parentWidget) {
    auto* b = new QPushButton(parentWidget);
    b->setAutoDefault(false);
    return b;
}

const ClassDesc& XbpPushButton::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpPushButton", {&XbpPart::xbpDesc()});
        describeButton(c);
        return c;
    }();
    return d;
}

// ---- check box and radio button ---------------------------------------------------------------

QWidget* XbpCheckBox::makeWidget(QWidget* parentWidget) {
    auto* b = new QCheckBox(parentWidget);
    b->setChecked(initial_);
    return b;
}

bool XbpCheckBox::selection() const {
    QAbstractButton* b = button();
    return b ? b->isChecked() : initial_;
}

void XbpCheckBox::setSelection(bool on) {
    initial_ = on;
    if (QAbstractButton* b = button()) b->setChecked(on);
}

const ClassDesc& XbpCheckBox::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpCheckBox", {&XbpPart::xbpDesc()});
        describeDataButton(c);
        c.member("selection", [](Object& o) { return Value(static_cast<XbpCheckBox&>(o).selection()); },
                 [](Object& o, const Value& v) { static_cast<XbpCheckBox&>(o).setSelection(v.isLogical() && v.l()); });
        return c;
    }();
    return d;
}

QWidget* XbpRadioButton::makeWidget(QWidget* parentWidget) {
    auto* b = new QRadioButton(parentWidget);
    b->setChecked(selection());
    return b;
}

const ClassDesc& XbpRadioButton::desc() {
    static const ClassDesc d("XbpRadioButton", {&XbpCheckBox::desc()});
    return d;
}

// ---- three states -------------------------------------------------------------------------------

QWidget* Xbp3State::makeWidget(QWidget* parentWidget) {
    auto* b = new QCheckBox(parentWidget);
    b->setTristate(true);
    b->setCheckState(initial_ == 1 ? Qt::Checked : initial_ == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    return b;
}

int Xbp3State::state() const {
    auto* b = qobject_cast<QCheckBox*>(widget());
    if (!b) return initial_;
    switch (b->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void Xbp3State::setState(int s) {
    initial_ = (s >= 0 && s <= 2) ? s : 0;
    if (auto* b = qobject_cast<QCheckBox*>(widget()))
        b->setCheckState(initial_ == 1 ? Qt::Checked : initial_ == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

const ClassDesc& Xbp3State::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("Xbp3State", {&XbpPart::xbpDesc()});
        describeDataButton(c);
        c.member("selection", [](Object& o) { return Value(static_cast<Xbp3State&>(o).state()); },
                 [](Object& o, const Value& v) { static_cast<Xbp3State&>(o).setState(v.isNum() ? int(v.n()) : 0); });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp

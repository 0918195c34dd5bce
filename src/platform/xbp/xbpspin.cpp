#include "platform/xbp/xbpspin.h"

#include <QScrollBar>
#include <QSpinBox>

#include "platform/rt/block.h"
#include "platform/xbp/events.h"

namespace zev::xbp {

namespace {

int intArg(const Value& v, int d) { return v.isNum() ? static_cast<int>(v.n()) : d; }

}  // namespace

// ---- XbpSpinbutton ------------------------------------------------------------------------------

QWidget* XbpSpinbutton::makeWidget(QWidget* parentWidget) {
    auto* s = new QSpinBox(parentWidget);
    s->setRange(lo_, hi_);
    s->setValue(value_);
    s->setContextMenuPolicy(Qt::NoContextMenu);
    return s;
}

void XbpSpinbutton::afterCreate() {
    auto* s = static_cast<QSpinBox*>(widget());
    std::weak_ptr<XbpPart> weak = selfPart();
    QObject::connect(s, &QSpinBox::valueChanged, s, [weak](int v) {
        auto p = std::static_pointer_cast<XbpSpinbutton>(weak.lock());
        if (!p || p->isDestroyed()) return;
        p->value_ = v;
        if (!p->byCode_) PostAppEvent(xbeP_EndSpin, Value(v), Value(), p);
    });
}

void XbpSpinbutton::setNumLimits(int lo, int hi) {
    lo_ = std::min(lo, hi);
    hi_ = std::max(lo, hi);
    value_ = std::clamp(value_, lo_, hi_);
    if (auto* s = static_cast<QSpinBox*>(widget())) {
        byCode_ = true;
        s->setRange(lo_, hi_);
        byCode_ = false;
    }
}

int XbpSpinbutton::value() const {
    auto* s = static_cast<QSpinBox*>(widget());
    return s ? s->value() : value_;
}

bool XbpSpinbutton::setData(const Value& v) {
    value_ = std::clamp(intArg(v, lo_), lo_, hi_);
    if (auto* s = static_cast<QSpinBox*>(widget())) {
        byCode_ = true;
        s->setValue(value_);
        byCode_ = false;
    }
    return true;
}

bool XbpSpinbutton::setData() { return setData(dataLink.isBlock() ? evalBlock(dataLink) : Value(value())); }

Value XbpSpinbutton::getData() {
    Value v(value());
    if (dataLink.isBlock()) evalBlock(dataLink, {v});
    return v;
}

void XbpSpinbutton::spin(int steps) {
    if (auto* s = static_cast<QSpinBox*>(widget())) s->stepBy(steps);
}

const ClassDesc& XbpSpinbutton::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpSpinbutton", {&XbpPart::xbpDesc()});
        auto S = [](Object& o) -> XbpSpinbutton& { return static_cast<XbpSpinbutton&>(o); };
        c.var("dataLink", &XbpSpinbutton::dataLink);
        c.member("padWithZeros", [S](Object& o) { return Value(S(o).padWithZeros); },
                 [S](Object& o, const Value& v) { S(o).padWithZeros = v.isLogical() && v.l(); });
        c.method("setNumLimits", [S](Object& o, Args& a) {
            S(o).setNumLimits(intArg(a[0], S(o).minimum()), intArg(a[1], S(o).maximum()));
            return Value(true);
        });
        c.method("setData", [S](Object& o, Args& a) {
            return Value(a.count() > 0 ? S(o).setData(a[0]) : S(o).setData());
        });
        c.method("getData", [S](Object& o, Args&) { return S(o).getData(); });
        c.method("spinUp", [S](Object& o, Args&) {
            S(o).spin(1);
            return Value(true);
        });
        c.method("spinDown", [S](Object& o, Args&) {
            S(o).spin(-1);
            return Value(true);
        });
        return c;
    }();
    return d;
}

// ---- XbpScrollBar -------------------------------------------------------------------------------

QWidget* XbpScrollBar::makeWidget(QWidget* parentWidget) {
    auto* s = new QScrollBar(type == XBPSCROLL_HORIZONTAL ? Qt::Horizontal : Qt::Vertical, parentWidget);
    s->setRange(lo_, hi_);
    s->setPageStep(box_);
    s->setValue(pos_);
    return s;
}

void XbpScrollBar::afterCreate() {
    auto* s = static_cast<QScrollBar*>(widget());
    std::weak_ptr<XbpPart> weak = selfPart();
    auto postScroll = [weak](int cmd) {
        auto p = std::static_pointer_cast<XbpScrollBar>(weak.lock());
        if (!p || p->isDestroyed()) return;
        auto* sb = static_cast<QScrollBar*>(p->widget());
        p->pos_ = sb->sliderPosition();
        PostAppEvent(xbeP_Scroll, Value::array({Value(p->pos_), Value(cmd)}), Value(false), p);
    };
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [weak, postScroll](int action) {
        auto p = std::static_pointer_cast<XbpScrollBar>(weak.lock());
        if (!p) return;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: postScroll(XBPSB_PREVPOS); break;
        case QAbstractSlider::SliderSingleStepAdd: postScroll(XBPSB_NEXTPOS); break;
        case QAbstractSlider::SliderPageStepSub: postScroll(XBPSB_PREVPAGE); break;
        case QAbstractSlider::SliderPageStepAdd: postScroll(XBPSB_NEXTPAGE); break;
        case QAbstractSlider::SliderMove:
            if (p->autoTrack) postScroll(XBPSB_SLIDERTRACK);
            break;
        default: break;
        }
    });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [postScroll] { postScroll(XBPSB_ENDTRACK); });
}

void XbpScrollBar::setRange(int lo, int hi) {
    lo_ = std::min(lo, hi);
    hi_ = std::max(lo, hi);
    if (auto* s = static_cast<QScrollBar*>(widget())) s->setRange(lo_, hi_);
}

void XbpScrollBar::setScrollBoxSize(int n) {
    box_ = std::max(1, n);
    if (auto* s = static_cast<QScrollBar*>(widget())) s->setPageStep(box_);
}

bool XbpScrollBar::setData(int pos) {
    pos_ = std::clamp(pos, lo_, hi_);
    if (auto* s = static_cast<QScrollBar*>(widget())) {
        QSignalBlocker b(s);
        s->setValue(pos_);
    }
    return true;
}

int XbpScrollBar::getData() const {
    auto* s = static_cast<QScrollBar*>(widget());
    return s ? s->value() : pos_;
}

const ClassDesc& XbpScrollBar::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpScrollBar", {&XbpPart::xbpDesc()});
        auto S = [](Object& o) -> XbpScrollBar& { return static_cast<XbpScrollBar&>(o); };
        c.member("type", [S](Object& o) { return Value(S(o).type); },
                 [S](Object& o, const Value& v) { S(o).type = intArg(v, XBPSCROLL_VERTICAL); });
        c.member("autoTrack", [S](Object& o) { return Value(S(o).autoTrack); },
                 [S](Object& o, const Value& v) { S(o).autoTrack = v.isLogical() && v.l(); });
        c.method("setRange", [S](Object& o, Args& a) {
            auto old = S(o).range();
            if (a[0].isArray() && a[0].size() >= 2) S(o).setRange(intArg(a[0].at(1), 0), intArg(a[0].at(2), 0));
            return Value::array({Value(old.first), Value(old.second)});
        });
        c.method("setScrollBoxSize", [S](Object& o, Args& a) {
            int old = S(o).scrollBoxSize();
            if (a[0].isNum()) S(o).setScrollBoxSize(intArg(a[0], 1));
            return Value(old);
        });
        c.method("setData", [S](Object& o, Args& a) { return Value(S(o).setData(intArg(a[0], 0))); });
        c.method("getData", [S](Object& o, Args&) { return Value(S(o).getData()); });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp

#include "insurance/versff.h"

#include "masks/value_util.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::insurance {

namespace {

VersFF& V(Object& o) { return static_cast<VersFF&>(o); }

bool browseHasFocus() {
    xbp::XbpPtr f = xbp::focusPart();
    return f && f->isDerivedFrom("XbpBrowse");
}

}  // namespace

double paidSum(int area) {
    rdd::WorkArea& a = rdd::workspace().area(area);
    if (!a.used()) return 0;
    const Value name = vars::get("b_b_g");
    const int pos = name.isChar() ? a.fieldPos(masks::rtrim(name.str())) : 0;
    if (pos <= 0) return 0;
    double sum = 0;
    for (a.goTop(); !a.eof(); a.skip(1)) {
        const Value v = a.fieldGet(pos);
        if (v.isNum()) sum += v.n();
    }
    return roundHalfAway(sum, 2);
}

std::string sumText(double sum) { return transformN(sum, 12, 2, "9,999,999.99"); }

void showSum(const Value& oSle1, double sum) {
    if (oSle1.isObject()) masks::sendTo(oSle1, "setData", {Value(sumText(sum))});
}

VersFFPtr VersFF::build(const masks::MaskArgs& a) {
    auto m = std::make_shared<VersFF>();
    m->INIT(a);
    m->CREATE(a);
    return m;
}

void VersFF::INIT(const masks::MaskArgs& a) {
    DialogFF::INIT(a);
    Fancy = vars::get("cVersBM");
    VArea = a.nA;
    BEArea = Value::array({a.oParent});
    BENr = 1;
}

void VersFF::CREATE(const masks::MaskArgs& a) {
    DialogFF::CREATE(a);
    if (VArea > 0) rdd::workspace().area(VArea).notifier().add(self());
}

void VersFF::notify(int nEvent, const Value& mp1, const Value&) {
    if (nEvent != rdd::kDbNotification || masks::intArg(mp1) != rdd::kNotifyMoved) return;
    if (browseHasFocus()) return;
    refreshView();
}

void VersFF::refreshView() {
    if (masks::count(BrowseFeld) == 0 || VArea <= 0) return;
    rdd::WorkArea& a = rdd::workspace().area(VArea);
    if (!a.used()) return;
    a.notifier().suspend();
    const uint32_t rec = a.recNo();
    for (const Value& b : BrowseFeld.arr()->items) {
        masks::sendTo(b, "refreshAll");
        if (auto browse = std::dynamic_pointer_cast<xbp::XbpBrowse>(xbp::partOf(b))) browse->forceStable();
    }
    if (VArea == kWorkCopyArea) {
        xbp::XbpPtr focus = xbp::focusPart();
        const double sum = paidSum(VArea);
        if (vars::find("nVSum")) vars::assign("nVSum", Value(sum));
        showSum(vars::get("oSle1"), sum);
        if (focus && !focus->isDestroyed() && xbp::focusPart() != focus) xbp::SetAppFocus(focus);
    }
    a.goTo(rec);
    a.notifier().resume();
}

const ClassDesc& VersFF::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("VersFF", {&DialogFF::desc()});
        c.member("VArea", [](Object& o) { return Value(V(o).VArea); },
                 [](Object& o, const Value& v) { V(o).VArea = masks::intArg(v); });
        c.method("INIT", [](Object& o, Args& a) {
            V(o).INIT(masks::MaskArgs::from(a));
            return Value(o.self());
        });
        c.method("CREATE", [](Object& o, Args& a) {
            V(o).CREATE(masks::MaskArgs::from(a));
            return Value(o.self());
        });
        c.method("notify", [](Object& o, Args& a) {
            V(o).notify(masks::intArg(a[0]), a[1], a[2]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

void registerVersFF() {
    registerClass("VersFF", [](Args& a) {
        auto m = std::make_shared<VersFF>();
        m->INIT(masks::MaskArgs::from(a));
        return ObjectPtr(m);
    });
}

}  // namespace zev::insurance

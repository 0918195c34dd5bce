#include "cases/bestff.h"

#include "masks/value_util.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/workspace.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::cases {

namespace {

BestFF& B(Object& o) { return static_cast<BestFF&>(o); }

bool browseHasFocus() {
    xbp::XbpPtr f = xbp::focusPart();
    return f && f->isDerivedFrom("XbpBrowse");
}

}  // namespace

BestFFPtr BestFF::build(const masks::MaskArgs& a) {
    auto m = std::make_shared<BestFF>();
    m->INIT(a);
    m->CREATE(a);
    return m;
}

void BestFF::INIT(const masks::MaskArgs& a) {
    DialogFF::INIT(a);
    VArea = a.nA;
    BEArea = Value::array({a.oParent});
    BENr = 1;
}

void BestFF::CREATE(const masks::MaskArgs& a) {
    DialogFF::CREATE(a);
    if (VArea > 0) rdd::workspace().area(VArea).notifier().add(self());
}

void BestFF::notify(int nEvent, const Value& mp1, const Value& mp2) {
    if (nEvent != rdd::kDbNotification || masks::intArg(mp1) != rdd::kNotifyMoved) return;
    if (browseHasFocus() || masks::count(BrowseFeld) == 0 || VArea <= 0) return;
    rdd::WorkArea& a = rdd::workspace().area(VArea);
    a.notifier().suspend();
    const uint32_t rec = a.recNo();
    // The rows are read here, while the notifications are off and before the pointer goes back.
    for (const Value& b : BrowseFeld.arr()->items) {
        masks::sendTo(b, "refreshAll");
        if (auto browse = std::dynamic_pointer_cast<xbp::XbpBrowse>(xbp::partOf(b))) browse->forceStable();
    }
    a.goTo(rec);
    a.notifier().reset();
}

const ClassDesc& BestFF::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("BestFF", {&DialogFF::desc()});
        c.member("VArea", [](Object& o) { return Value(B(o).VArea); },
                 [](Object& o, const Value& v) { B(o).VArea = masks::intArg(v); });
        c.method("INIT", [](Object& o, Args& a) {
            B(o).INIT(masks::MaskArgs::from(a));
            return Value(o.self());
        });
        c.method("CREATE", [](Object& o, Args& a) {
            B(o).CREATE(masks::MaskArgs::from(a));
            return Value(o.self());
        });
        c.method("notify", [](Object& o, Args& a) {
            B(o).notify(masks::intArg(a[0]), a[1], a[2]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

void registerBestFF() {
    registerClass("BestFF", [](Args& a) {
        auto m = std::make_shared<BestFF>();
        m->INIT(masks::MaskArgs::from(a));
        return ObjectPtr(m);
    });
}

}  // namespace zev::cases

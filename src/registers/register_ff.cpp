#include "registers/register_ff.h"

#include <map>

#include "masks/value_util.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::registers {

namespace {

struct MaskClass {
    std::unique_ptr<ClassDesc> desc;
    std::string fancyVariable;
};

std::map<std::string, MaskClass>& maskClasses() {
    static std::map<std::string, MaskClass> m;
    return m;
}

RegisterFF& R(Object& o) { return static_cast<RegisterFF&>(o); }

bool browseHasFocus() {
    xbp::XbpPtr f = xbp::focusPart();
    return f && f->isDerivedFrom("XbpBrowse");
}

std::unique_ptr<ClassDesc> describe(const std::string& name) {
    auto c = std::make_unique<ClassDesc>(name, std::vector<const ClassDesc*>{&masks::DialogFF::desc()});
    c->member("VArea", [](Object& o) { return Value(R(o).VArea); },
              [](Object& o, const Value& v) { R(o).VArea = masks::intArg(v); });
    c->method("INIT", [](Object& o, Args& a) {
        R(o).INIT(masks::MaskArgs::from(a));
        return Value(o.self());
    });
    c->method("CREATE", [](Object& o, Args& a) {
        R(o).CREATE(masks::MaskArgs::from(a));
        return Value(o.self());
    });
    c->method("notify", [](Object& o, Args& a) {
        R(o).notify(masks::intArg(a[0]), a[1], a[2]);
        return Value(o.self());
    });
    return c;
}

}  // namespace

RegisterFF::RegisterFF(std::string className) : className_(std::move(className)) {}

const ClassDesc& RegisterFF::classDesc() const {
    auto it = maskClasses().find(className_);
    return it != maskClasses().end() ? *it->second.desc : masks::DialogFF::desc();
}

RegisterFFPtr RegisterFF::build(const std::string& className, const masks::MaskArgs& a) {
    auto m = std::make_shared<RegisterFF>(className);
    m->INIT(a);
    m->CREATE(a);
    return m;
}

void RegisterFF::INIT(const masks::MaskArgs& a) {
    DialogFF::INIT(a);
    auto it = maskClasses().find(className_);
    if (it != maskClasses().end()) Fancy = vars::get(it->second.fancyVariable);
    VArea = a.nA;
    BEArea = Value::array({a.oParent});
    BENr = 1;
}

void RegisterFF::CREATE(const masks::MaskArgs& a) {
    DialogFF::CREATE(a);
    if (VArea > 0) rdd::workspace().area(VArea).notifier().add(self());
}

void RegisterFF::notify(int nEvent, const Value& mp1, const Value&) {
    if (nEvent != rdd::kDbNotification || masks::intArg(mp1) != rdd::kNotifyMoved) return;
    if (browseHasFocus() || masks::count(BrowseFeld) == 0 || VArea <= 0) return;
    // A browse of the form that is reading its rows moves the pointer itself: that move is
    // its own, and refreshing it there would start the reading again.
    for (const Value& b : BrowseFeld.arr()->items)
        if (auto browse = std::dynamic_pointer_cast<xbp::XbpBrowse>(xbp::partOf(b)); browse && !browse->stable()) return;
    refreshBrowses(*this, VArea);
}

void refreshBrowses(const masks::DialogFF& form, int nArea) {
    rdd::WorkArea& a = rdd::workspace().area(nArea);
    if (!a.used()) return;
    a.notifier().suspend();
    const uint32_t rec = a.recNo();
    for (const Value& b : form.BrowseFeld.arr()->items) {
        masks::sendTo(b, "refreshAll");
        if (auto browse = std::dynamic_pointer_cast<xbp::XbpBrowse>(xbp::partOf(b))) browse->forceStable();
    }
    a.goTo(rec);
    a.notifier().resume();
}

masks::DialogFFPtr buildByName(const std::string& className, const masks::MaskArgs& a) {
    if (!Functions::exists(className)) return nullptr;
    const Value cls = Functions::call(className, {});
    if (!cls.isObject()) return nullptr;
    const std::initializer_list<Value> args = {a.oParent, a.oOwner, a.aPos, a.ASize, a.aPP, a.lVisible, Value(a.nBz),
                                               Value(a.cFF), Value(a.nAnf), Value(a.nEnd), Value(a.nA)};
    const Value form = cls.obj()->send("new", args);
    if (!form.isObject()) return nullptr;
    form.obj()->send("CREATE", args);
    return std::dynamic_pointer_cast<masks::DialogFF>(form.obj());
}

void registerMaskClass(const std::string& className, const std::string& fancyVariable) {
    MaskClass& mc = maskClasses()[className];
    if (!mc.desc) mc.desc = describe(className);
    mc.fancyVariable = fancyVariable;
    registerClass(className, [className](Args& a) {
        auto m = std::make_shared<RegisterFF>(className);
        m->INIT(masks::MaskArgs::from(a));
        return ObjectPtr(m);
    });
}

}  // namespace zev::registers

#include "admin/admin_ff.h"

#include "masks/value_util.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"

namespace zev::admin {

namespace {

FilesFF& F(Object& o) { return static_cast<FilesFF&>(o); }

void describeCommon(ClassDesc& c) {
    c.member("VArea", [](Object& o) { return Value(F(o).VArea); },
             [](Object& o, const Value& v) { F(o).VArea = masks::intArg(v); });
    c.method("INIT", [](Object& o, Args& a) {
        F(o).INIT(masks::MaskArgs::from(a));
        return Value(o.self());
    });
    c.method("CREATE", [](Object& o, Args& a) {
        F(o).CREATE(masks::MaskArgs::from(a));
        return Value(o.self());
    });
    c.method("notify", [](Object& o, Args& a) {
        F(o).notify(masks::intArg(a[0]), a[1], a[2]);
        return Value(o.self());
    });
}

template <class T>
std::shared_ptr<T> buildForm(const masks::MaskArgs& a) {
    auto f = std::make_shared<T>();
    f->INIT(a);
    f->CREATE(a);
    return f;
}

}  // namespace

const ClassDesc& FilesFF::desc() {
    static const ClassDesc* d = [] {
        auto* c = new ClassDesc("FilesFF", {&masks::DialogFF::desc()});
        describeCommon(*c);
        return c;
    }();
    return *d;
}
const ClassDesc& FilesFF::classDesc() const { return desc(); }

void FilesFF::INIT(const masks::MaskArgs& a) {
    RegisterFF::INIT(a);
    Fancy = Value("0");
}

std::shared_ptr<FilesFF> FilesFF::build(const masks::MaskArgs& a) { return buildForm<FilesFF>(a); }

const ClassDesc& FormFF::desc() {
    static const ClassDesc* d = [] {
        auto* c = new ClassDesc("FormFF", {&masks::DialogFF::desc()});
        describeCommon(*c);
        c->member("LBox", [](Object& o) { return static_cast<FormFF&>(o).LBox; },
                  [](Object& o, const Value& v) { static_cast<FormFF&>(o).LBox = v; });
        return c;
    }();
    return *d;
}
const ClassDesc& FormFF::classDesc() const { return desc(); }

std::shared_ptr<FormFF> FormFF::build(const masks::MaskArgs& a) { return buildForm<FormFF>(a); }

void registerMaskClasses() {
    registerClass("FilesFF", [](Args& a) {
        auto m = std::make_shared<FilesFF>();
        m->INIT(masks::MaskArgs::from(a));
        return ObjectPtr(m);
    });
    registerClass("FormFF", [](Args& a) {
        auto m = std::make_shared<FormFF>();
        m->INIT(masks::MaskArgs::from(a));
        return ObjectPtr(m);
    });
}

void appendRowAndFocus(rdd::WorkArea& a, const Value& oDlg1, int control) {
    a.append();
    if (rdd::workspace().current().order() > 0) a.goTop();
    a.skip(0);
    xbp::XbpPtr da = xbp::partOf(oDlg1);
    xbp::XbpPtr window = da ? da->parent() : nullptr;
    if (xbp::XbpPtr c = window && control > 0 ? window->childFromName(Value(control)) : nullptr) {
        xbp::SetAppFocus(c);
        vars::assign("oFocSle", Value(ObjectPtr(c)));
    }
}

}  // namespace zev::admin

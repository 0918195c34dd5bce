// XbpGetController: members and methods for run-time expressions, and the class function.
#include "editctl/xbpgetcontroller.h"

namespace zev::editctl {

using namespace zev::xbp;

namespace {

XbpGetController& C(Object& o) { return static_cast<XbpGetController&>(o); }
Value self(Object& o) { return Value(o.self()); }
Value partValue(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }
int intArg(const Value& v, int dflt) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }

Value listValue(const std::vector<XbpPtr>& list) {
    std::vector<Value> items;
    for (const auto& p : list) items.push_back(partValue(p));
    return Value::array(std::move(items));
}

void describeMembers(ClassDesc& d) {
    d.member("aControls", [](Object& o) { return listValue(C(o).focusList()); }, {}, Access::Protected);
    d.member("aGetList", [](Object& o) { return listValue(C(o).getList()); }, {}, Access::Protected);
    d.member("nCurrent", [](Object& o) { return Value(C(o).current()); }, {}, Access::Protected);
    d.member("oWindow", [](Object& o) { return partValue(C(o).window()); }, {}, Access::Protected);
    d.member("thisXbp", [](Object& o) { return partValue(C(o).thisXbp()); }, {}, Access::Protected);
    d.member("lastXbp", [](Object& o) { return partValue(C(o).lastXbp()); }, {}, Access::Protected);
    d.member("readExit", [](Object& o) { return Value(C(o).readExit()); }, {}, Access::Protected);
    d.member("doPostValidate", [](Object& o) { return Value(C(o).doPostValidate); },
             [](Object& o, const Value& v) { C(o).doPostValidate = v.isLogical() && v.l(); });
    d.member("exitState", [](Object& o) { return Value(C(o).exitState()); }, {}, Access::ReadOnly);
    d.member("setHome", [](Object& o) { return Value(C(o).setHome); },
             [](Object& o, const Value& v) { C(o).setHome = v.isLogical() && v.l(); });
}

template <class F>
void returnsSelf(ClassDesc& d, const char* name, F fn) {
    d.method(name, [fn](Object& o, Args& a) {
        fn(C(o), a);
        return self(o);
    });
}

void describeMethods(ClassDesc& d) {
    returnsSelf(d, "init", [](XbpGetController& c, Args& a) { c.init(partOf(a[0])); });
    returnsSelf(d, "create", [](XbpGetController& c, Args& a) { c.create(partOf(a[0])); });
    returnsSelf(d, "destroy", [](XbpGetController& c, Args&) { c.destroy(); });
    returnsSelf(d, "read", [](XbpGetController& c, Args& a) {
        c.read(intArg(a[0], 1), !(a[1].isLogical() && !a[1].l()));
    });
    returnsSelf(d, "killRead", [](XbpGetController& c, Args&) { c.killRead(); });
    returnsSelf(d, "setDisplayFocus", [](XbpGetController& c, Args&) { c.setDisplayFocus(); });
    returnsSelf(d, "killDisplayFocus", [](XbpGetController& c, Args&) { c.killDisplayFocus(); });
    returnsSelf(d, "setInputFocus", [](XbpGetController& c, Args&) { c.setInputFocus(); });
    returnsSelf(d, "close", [](XbpGetController& c, Args&) { c.close(); });
    returnsSelf(d, "tabActivate", [](XbpGetController& c, Args& a) { c.tabActivate(a[0], a[1], partOf(a[2])); });
    returnsSelf(d, "addEditControl", [](XbpGetController& c, Args& a) { c.addEditControl(partOf(a[0])); });
    returnsSelf(d, "addFocusControl", [](XbpGetController& c, Args& a) { c.addFocusControl(partOf(a[0])); });
    returnsSelf(d, "setData", [](XbpGetController& c, Args&) { c.setData(); });
    returnsSelf(d, "getData", [](XbpGetController& c, Args&) { c.getData(); });
    d.method("keyboard", [](Object& o, Args& a) {
        return Value(C(o).keyboard(intArg(a[0], 0), a[1], partOf(a[2])));
    });
    d.method("preValidate", [](Object& o, Args& a) { return Value(C(o).preValidate(partOf(a[0]))); });
    d.method("postValidate", [](Object& o, Args& a) { return Value(C(o).postValidate(partOf(a[0]))); });
    d.method("first", [](Object& o, Args&) { return partValue(C(o).first()); });
    d.method("last", [](Object& o, Args&) { return partValue(C(o).last()); });
    d.method("up", [](Object& o, Args&) { return partValue(C(o).up()); });
    d.method("down", [](Object& o, Args&) { return partValue(C(o).down()); });
    d.method("getActive", [](Object& o, Args& a) { return partValue(C(o).getActive(partOf(a[0]))); });
    d.method("getList", [](Object& o, Args&) { return listValue(C(o).getList()); });
}

}  // namespace

const ClassDesc& XbpGetController::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpGetController");
        describeMembers(d);
        describeMethods(d);
        return d;
    }();
    return desc;
}

void registerXbpGetControllerClass() {
    registerClass("XbpGetController", [](Args& a) -> ObjectPtr { return XbpGetController::make(partOf(a[0])); });
}

}  // namespace zev::editctl

// XbpGet: members and methods for run-time expressions, and the class function XbpGet().
#include "editctl/xbpget.h"

#include "platform/rt/object.h"

namespace zev::editctl {

namespace {

XbpGet& G(Object& o) { return static_cast<XbpGet&>(o); }
Value self(Object& o) { return Value(o.self()); }

void describeMembers(ClassDesc& d) {
    d.member("oContextMenu", [](Object&) { return XbpGet::contextMenu(); }, {}, Access::Protected);
    d.member("Get", [](Object& o) { return G(o).engine() ? Value(ObjectPtr(G(o).engine())) : Value(); },
             {}, Access::Protected);
    d.member("original", [](Object& o) { return G(o).original(); }, {}, Access::Protected);
    d.var("value", &XbpGet::value);
    d.member("Picture", [](Object& o) { return G(o).picture(); },
             [](Object& o, const Value& v) { G(o).setPicture(v); });
    d.var("preBlock", &XbpGet::preBlock);
    d.var("postBlock", &XbpGet::postBlock);
    d.var("controller", &XbpGet::controller);
    d.var("workArea", &XbpGet::workArea);
}

void describeValueMethods(ClassDesc& d) {
    d.method("Init", [](Object& o, Args& a) {
        G(o).init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    d.method("Create", [](Object& o, Args& a) {
        G(o).create(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    d.method("Clear", [](Object& o, Args&) { return Value(G(o).Clear()); });
    d.method("SetData", [](Object& o, Args& a) {
        if (a.count() > 0) G(o).SetData(a[0]);
        else G(o).SetData();
        return self(o);
    });
    d.method("GetData", [](Object& o, Args& a) {
        return G(o).GetData(!(a[0].isLogical() && !a[0].l()));
    });
    d.method("Undo", [](Object& o, Args&) {
        G(o).Undo();
        return self(o);
    });
    d.method("SetEditBuffer", [](Object& o, Args& a) {
        G(o).SetEditBuffer(a[0].isChar() ? a[0].str() : std::string());
        return self(o);
    });
    d.method("home", [](Object& o, Args&) {
        G(o).home();
        return self(o);
    });
    d.method("preValidate", [](Object& o, Args&) { return Value(G(o).preValidate()); });
    d.method("postValidate", [](Object& o, Args&) { return Value(G(o).postValidate()); });
    d.method("badDate", [](Object& o, Args&) { return Value(G(o).badDate()); });
    d.method("picture", [](Object& o, Args& a) {
        return a.count() > 0 ? G(o).setPicture(a[0]) : G(o).picture();
    });
    d.method("_picture", [](Object& o, Args& a) { return G(o).setPicture(a[0]); });
}

void describeEditingMethods(ClassDesc& d) {
    d.method("Keyboard", [](Object& o, Args& a) {
        G(o).keyboard(a[0].isNum() ? static_cast<int>(a[0].n()) : 0);
        return self(o);
    });
    d.method("CutMarked", [](Object& o, Args&) {
        G(o).CutMarked();
        return self(o);
    });
    d.method("PasteMarked", [](Object& o, Args&) {
        G(o).PasteMarked();
        return self(o);
    });
    d.method("DeleteMarked", [](Object& o, Args&) {
        G(o).DeleteMarked();
        return self(o);
    });
    d.method("itemSelected", [](Object& o, Args& a) {
        G(o).runMenuItem(a[0].isNum() ? static_cast<int>(a[0].n()) : 0);
        return self(o);
    });
}

}  // namespace

const ClassDesc& XbpGet::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpGet", {&XbpSLE::desc()});
        describeMembers(d);
        describeValueMethods(d);
        describeEditingMethods(d);
        return d;
    }();
    return desc;
}

void registerXbpGetClass() {
    registerClass("XbpGet", [](Args& a) -> ObjectPtr {
        return XbpGet::make(a[0], a[1], a[2], a[3], a[4], a[5]);
    });
    registerClass("InvisibleGet", [](Args& a) -> ObjectPtr {
        auto g = std::make_shared<InvisibleGet>();
        g->init(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        return g;
    });
}

}  // namespace zev::editctl

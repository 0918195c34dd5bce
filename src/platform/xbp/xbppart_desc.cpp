// The members and methods every window part offers to run-time expressions.
#include "platform/rt/object.h"
#include "platform/xbp/xbppart.h"

namespace zev::xbp {

namespace {

XbpPart& P(Object& o) { return static_cast<XbpPart&>(o); }
Value self(Object& o) { return Value(o.self()); }
Value partValue(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }

void describeSlots(ClassDesc& d) {
    for (int i = 0; i < static_cast<int>(Slot::Count); ++i) {
        Slot s = static_cast<Slot>(i);
        d.member(
            slotName(s), [s](Object& o) { return P(o).slot(s); },
            [s](Object& o, const Value& v) { P(o).setSlot(s, v); });
    }
}

using Handler2 = void (XbpPart::*)(const Value&, const Value&);

void handlerMethod(ClassDesc& d, const char* name, Handler2 fn) {
    d.method(name, [fn](Object& o, Args& a) {
        (P(o).*fn)(a[0], a[1]);
        return self(o);
    });
}

void describeHandlers(ClassDesc& d) {
    d.method("keyboard", [](Object& o, Args& a) {
        P(o).keyboard(a[0].isNum() ? static_cast<int>(a[0].n()) : 0);
        return self(o);
    });
    handlerMethod(d, "close", &XbpPart::close);
    handlerMethod(d, "setInputFocus", &XbpPart::setInputFocus);
    handlerMethod(d, "killInputFocus", &XbpPart::killInputFocus);
    handlerMethod(d, "setDisplayFocus", &XbpPart::setDisplayFocus);
    handlerMethod(d, "killDisplayFocus", &XbpPart::killDisplayFocus);
    handlerMethod(d, "activate", &XbpPart::activate);
    handlerMethod(d, "itemSelected", &XbpPart::itemSelected);
    handlerMethod(d, "itemMarked", &XbpPart::itemMarked);
    handlerMethod(d, "tabActivate", &XbpPart::tabActivate);
    handlerMethod(d, "scroll", &XbpPart::scroll);
    handlerMethod(d, "resize", &XbpPart::resize);
    handlerMethod(d, "move", &XbpPart::move);
    handlerMethod(d, "endSpin", &XbpPart::endSpin);
    handlerMethod(d, "LbDown", &XbpPart::lbDown);
    handlerMethod(d, "LbUp", &XbpPart::lbUp);
    handlerMethod(d, "LbDblClick", &XbpPart::lbDblClick);
    handlerMethod(d, "RbDown", &XbpPart::rbDown);
    handlerMethod(d, "RbUp", &XbpPart::rbUp);
    d.method("paint", [](Object& o, Args& a) {
        P(o).paint(a[0]);
        return self(o);
    });
    d.method("handleEvent", [](Object& o, Args& a) {
        return P(o).handleEvent(a[0].isNum() ? static_cast<int>(a[0].n()) : 0, a[1], a[2]);
    });
}

void describeLifeCycle(ClassDesc& d) {
    d.method("init", [](Object& o, Args& a) {
        P(o).init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    d.method("create", [](Object& o, Args& a) {
        P(o).create(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    d.method("configure", [](Object& o, Args& a) {
        P(o).configure(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    d.method("destroy", [](Object& o, Args&) {
        P(o).destroy();
        return self(o);
    });
    d.method("status", [](Object& o, Args&) { return Value(P(o).status()); });
    d.method("className", [](Object& o, Args&) { return Value(o.className()); });
    d.method("isDerivedFrom", [](Object& o, Args& a) {
        if (a[0].isObject()) return Value(o.isDerivedFrom(a[0].obj()->className()));
        return Value(a[0].isChar() && o.isDerivedFrom(a[0].str()));
    });
}

void describeTree(ClassDesc& d) {
    d.var("cargo", &XbpPart::cargo);
    d.member("parent", [](Object& o) { return partValue(P(o).parent()); }, {}, Access::ReadOnly);
    d.method("setParent", [](Object& o, Args& a) {
        XbpPtr np = partOf(a[0]);
        return partValue(np ? P(o).setParent(np) : P(o).parent());
    });
    d.method("setOwner", [](Object& o, Args& a) {
        XbpPtr old = P(o).owner();
        if (XbpPtr np = partOf(a[0])) P(o).setOwner(np);
        return partValue(old);
    });
    d.method("childList", [](Object& o, Args&) {
        std::vector<Value> items;
        for (const auto& c : P(o).childList()) items.push_back(partValue(c));
        return Value::array(std::move(items));
    });
    d.method("setName", [](Object& o, Args& a) {
        return a.count() > 0 ? P(o).setName(a[0]) : P(o).name();
    });
    d.method("childFromName", [](Object& o, Args& a) { return partValue(P(o).childFromName(a[0])); });
}

void describeState(ClassDesc& d) {
    d.method("show", [](Object& o, Args&) { return Value(P(o).show()); });
    d.method("hide", [](Object& o, Args&) { return Value(P(o).hide()); });
    d.method("isVisible", [](Object& o, Args&) { return Value(P(o).isVisible()); });
    d.method("enable", [](Object& o, Args&) { return Value(P(o).enable()); });
    d.method("disable", [](Object& o, Args&) { return Value(P(o).disable()); });
    d.method("isEnabled", [](Object& o, Args&) { return Value(P(o).isEnabled()); });
    d.method("hasInputFocus", [](Object& o, Args&) { return Value(P(o).hasInputFocus()); });
    d.method("toFront", [](Object& o, Args&) { return Value(P(o).toFront()); });
    d.method("lockUpdate", [](Object& o, Args& a) {
        return Value(P(o).lockUpdate(a[0].isLogical() ? a[0].l() : true));
    });
    d.method("invalidateRect", [](Object& o, Args& a) {
        P(o).invalidateRect(a[0]);
        return self(o);
    });
    d.member("tabStop", [](Object& o) { return Value(P(o).tabStop); },
             [](Object& o, const Value& v) { P(o).tabStop = v.isLogical() && v.l(); });
    d.member("group", [](Object& o) { return Value(P(o).group); },
             [](Object& o, const Value& v) { P(o).group = v.isNum() ? static_cast<int>(v.n()) : 0; });
    d.member("clipSiblings", [](Object& o) { return Value(P(o).clipSiblings); },
             [](Object& o, const Value& v) { P(o).clipSiblings = v.isLogical() && v.l(); });
    d.member("clipChildren", [](Object& o) { return Value(P(o).clipChildren); },
             [](Object& o, const Value& v) { P(o).clipChildren = v.isLogical() && v.l(); });
}

void describeLook(ClassDesc& d) {
    d.method("setPresParam", [](Object& o, Args& a) {
        Value old = P(o).presParam();
        if (a[0].isArray()) P(o).setPresParam(a[0]);
        return old;
    });
    d.method("setColorFG", [](Object& o, Args& a) { return P(o).setColorFG(a[0]); });
    d.method("setColorBG", [](Object& o, Args& a) { return P(o).setColorBG(a[0]); });
    d.method("setFontCompoundName", [](Object& o, Args& a) { return P(o).setFontCompoundName(a[0]); });
}

void describeGeometry(ClassDesc& d) {
    d.method("setPos", [](Object& o, Args& a) {
        return Value(P(o).setPos(pointOf(a[0], P(o).currentPos())));
    });
    d.method("setSize", [](Object& o, Args& a) {
        return Value(P(o).setSize(sizeOf(a[0], P(o).currentSize())));
    });
    d.method("setPosAndSize", [](Object& o, Args& a) {
        return Value(P(o).setPosAndSize(pointOf(a[0], P(o).currentPos()), sizeOf(a[1], P(o).currentSize())));
    });
    d.method("currentPos", [](Object& o, Args&) { return pointValue(P(o).currentPos()); });
    d.method("currentSize", [](Object& o, Args&) { return sizeValue(P(o).currentSize()); });
}

}  // namespace

void XbpPart::describeCommon(ClassDesc& d) {
    describeSlots(d);
    describeHandlers(d);
    describeLifeCycle(d);
    describeTree(d);
    describeState(d);
    describeLook(d);
    describeGeometry(d);
}

const ClassDesc& XbpPart::xbpDesc() {
    static const ClassDesc handler("XbpPartHandler");
    static const ClassDesc desc = [] {
        ClassDesc d("XbpWindow", {&handler});
        describeCommon(d);
        return d;
    }();
    return desc;
}

}  // namespace zev::xbp

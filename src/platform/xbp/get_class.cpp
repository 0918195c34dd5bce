// The members and methods of `Get` for run-time expressions, and the class function Get().
#include "platform/rt/object.h"
#include "platform/xbp/get.h"

namespace zev::xbp {

namespace {

Get& G(Object& o) { return static_cast<Get&>(o); }
Value self(Object& o) { return Value(o.self()); }
int intOf(const Value& v) { return v.isNum() ? static_cast<int>(v.n()) : 0; }

// A typed character: a text (its first character) or a character code.
char charOf(const Value& v) {
    if (v.isChar()) return v.str().empty() ? '\0' : v.str()[0];
    return static_cast<char>(intOf(v));
}

// A message that answers the object.
void message(ClassDesc& d, const char* name, Get& (Get::*fn)()) {
    d.method(name, [fn](Object& o, Args&) {
        (G(o).*fn)();
        return self(o);
    });
}

void describeState(ClassDesc& d) {
    d.member("block", [](Object& o) { return G(o).block(); },
             [](Object& o, const Value& v) { G(o).setBlock(v); });
    d.member("buffer", [](Object& o) { return G(o).hasFocus() ? Value(G(o).buffer()) : Value(); },
             [](Object& o, const Value& v) { if (v.isChar()) G(o).setBuffer(v.str()); });
    d.member("pos", [](Object& o) { return Value(G(o).pos()); },
             [](Object& o, const Value& v) { G(o).setPos(intOf(v)); });
    d.member("type", [](Object& o) { return Value(std::string(1, G(o).type())); }, {}, Access::ReadOnly);
    d.member("picture", [](Object& o) { return G(o).picture(); },
             [](Object& o, const Value& v) { G(o).setPicture(v); });
    d.member("original", [](Object& o) { return G(o).original(); }, {}, Access::ReadOnly);
    d.member("changed", [](Object& o) { return Value(G(o).changed()); },
             [](Object& o, const Value& v) { G(o).setChanged(v.isLogical() && v.l()); });
    d.member("clear", [](Object& o) { return Value(G(o).clear()); },
             [](Object& o, const Value& v) { G(o).setClear(v.isLogical() && v.l()); });
    d.member("hasFocus", [](Object& o) { return Value(G(o).hasFocus()); }, {}, Access::ReadOnly);
    d.member("typeOut", [](Object& o) { return Value(G(o).typeOut()); }, {}, Access::ReadOnly);
    d.member("rejected", [](Object& o) { return Value(G(o).rejected()); }, {}, Access::ReadOnly);
    d.member("minus", [](Object& o) { return Value(G(o).minus()); }, {}, Access::ReadOnly);
    d.member("decPos", [](Object& o) { return Value(G(o).decPos()); }, {}, Access::ReadOnly);
    d.var("name", &Get::name);
    d.var("colorSpec", &Get::colorSpec);
    d.var("preBlock", &Get::preBlock);
    d.var("postBlock", &Get::postBlock);
    d.var("cargo", &Get::cargo);
    d.member("row", [](Object& o) { return Value(G(o).row); },
             [](Object& o, const Value& v) { G(o).row = intOf(v); });
    d.member("col", [](Object& o) { return Value(G(o).col); },
             [](Object& o, const Value& v) { G(o).col = intOf(v); });
}

void describeLifeCycle(ClassDesc& d) {
    d.method("init", [](Object& o, Args& a) {
        G(o).init(intOf(a[0]), intOf(a[1]), a[2], a[3], a[4], a[5], a[6], a[7]);
        return self(o);
    });
    message(d, "setFocus", &Get::setFocus);
    message(d, "killFocus", &Get::killFocus);
    message(d, "reset", &Get::reset);
    message(d, "updateBuffer", &Get::updateBuffer);
    message(d, "undo", &Get::undo);
    message(d, "assign", &Get::assign);
    message(d, "_assign", &Get::assign);
    message(d, "display", &Get::display);
    d.method("varGet", [](Object& o, Args&) { return G(o).varGet(); });
    d.method("varPut", [](Object& o, Args& a) { return G(o).varPut(a[0]); });
    d.method("unTransform", [](Object& o, Args&) { return G(o).unTransform(); });
    d.method("badDate", [](Object& o, Args&) { return Value(G(o).badDate()); });
}

void describeEditing(ClassDesc& d) {
    message(d, "home", &Get::home);
    message(d, "end", &Get::end);
    message(d, "_end", &Get::end);
    message(d, "left", &Get::left);
    message(d, "right", &Get::right);
    message(d, "wordLeft", &Get::wordLeft);
    message(d, "wordRight", &Get::wordRight);
    message(d, "toDecPos", &Get::toDecPos);
    message(d, "backSpace", &Get::backSpace);
    message(d, "delete", &Get::del);
    message(d, "delWordLeft", &Get::delWordLeft);
    message(d, "delWordRight", &Get::delWordRight);
    message(d, "delEnd", &Get::delEnd);
    d.method("insert", [](Object& o, Args& a) {
        G(o).insert(charOf(a[0]));
        return self(o);
    });
    d.method("overStrike", [](Object& o, Args& a) {
        G(o).overStrike(charOf(a[0]));
        return self(o);
    });
}

}  // namespace

const ClassDesc& Get::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("Get");
        describeState(d);
        describeLifeCycle(d);
        describeEditing(d);
        return d;
    }();
    return desc;
}

// Get():new(nRow, nCol, bBlock, cName, cPicture, cColor, bValid, bWhen)
void registerGetClass() {
    registerClass("Get", [](Args& a) -> ObjectPtr {
        auto g = std::make_shared<Get>();
        g->init(intOf(a[0]), intOf(a[1]), a[2], a[3], a[4], a[5], a[6], a[7]);
        return g;
    });
}

}  // namespace zev::xbp

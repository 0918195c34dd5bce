// Members and methods of XbpBrowse, XbpColumn and the column's cell areas for run-time
// expressions, and their class functions.
#include "platform/rt/object.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::xbp {

namespace {

XbpBrowse& B(Object& o) { return static_cast<XbpBrowse&>(o); }
XbpColumn& C(Object& o) { return static_cast<XbpColumn&>(o); }
XbpCellGroup& A(Object& o) { return static_cast<XbpCellGroup&>(o); }
Value self(Object& o) { return Value(o.self()); }
Value partValue(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }
int intOf(const Value& v, int dflt = 0) { return v.isNum() ? static_cast<int>(v.n()) : dflt; }
bool boolOf(const Value& v) { return v.isLogical() && v.l(); }

void boolMember(ClassDesc& d, const char* name, bool XbpBrowse::*field) {
    d.member(name, [field](Object& o) { return Value(B(o).*field); },
             [field](Object& o, const Value& v) { B(o).*field = boolOf(v); });
}

void navigation(ClassDesc& d, const char* name, void (XbpBrowse::*fn)()) {
    d.method(name, [fn](Object& o, Args&) {
        (B(o).*fn)();
        return self(o);
    });
}

void describeBrowseState(ClassDesc& d) {
    d.var("skipBlock", &XbpBrowse::skipBlock);
    d.var("goTopBlock", &XbpBrowse::goTopBlock);
    d.var("goBottomBlock", &XbpBrowse::goBottomBlock);
    d.var("phyPosBlock", &XbpBrowse::phyPosBlock);
    d.var("posBlock", &XbpBrowse::posBlock);
    d.var("goPosBlock", &XbpBrowse::goPosBlock);
    d.var("firstPosBlock", &XbpBrowse::firstPosBlock);
    d.var("lastPosBlock", &XbpBrowse::lastPosBlock);
    d.member("cursorMode", [](Object& o) { return Value(B(o).cursorMode); },
             [](Object& o, const Value& v) { B(o).cursorMode = intOf(v, XBPBRW_CURSOR_CELL); });
    d.member("caption", [](Object& o) { return Value(B(o).caption()); },
             [](Object& o, const Value& v) { B(o).setCaption(v.isChar() ? v.str() : std::string()); });
    boolMember(d, "softTrack", &XbpBrowse::softTrack);
    boolMember(d, "hScroll", &XbpBrowse::hScroll);
    boolMember(d, "vScroll", &XbpBrowse::vScroll);
    d.member("colPos", [](Object& o) { return Value(B(o).colPos()); },
             [](Object& o, const Value& v) { B(o).setColPos(intOf(v, 1)); });
    d.member("rowPos", [](Object& o) { return Value(B(o).rowPos()); }, {}, Access::ReadOnly);
    d.member("rowCount", [](Object& o) { return Value(B(o).rowCount()); }, {}, Access::ReadOnly);
    d.member("colCount", [](Object& o) { return Value(B(o).colCount()); }, {}, Access::ReadOnly);
    d.member("hitTop", [](Object& o) { return Value(B(o).hitTop()); }, {}, Access::ReadOnly);
    d.member("hitBottom", [](Object& o) { return Value(B(o).hitBottom()); }, {}, Access::ReadOnly);
    d.member("stable", [](Object& o) { return Value(B(o).stable()); }, {}, Access::ReadOnly);
}

void describeBrowseMethods(ClassDesc& d) {
    d.method("addColumn", [](Object& o, Args& a) {
        if (auto col = std::dynamic_pointer_cast<XbpColumn>(a[0].isObject() ? a[0].obj() : nullptr))
            return partValue(B(o).addColumn(col));
        if (a[0].isBlock())
            return partValue(B(o).addColumn(a[0], intOf(a[1]), a[2].isChar() ? a[2].str() : std::string(),
                                            a[3].isChar() ? a[3].str() : std::string()));
        return Value();
    });
    d.method("getColumn", [](Object& o, Args& a) { return partValue(B(o).getColumn(intOf(a[0]))); });
    for (auto [name, fn] : {std::pair{"up", &XbpBrowse::up}, {"down", &XbpBrowse::down},
                            {"pageUp", &XbpBrowse::pageUp}, {"pageDown", &XbpBrowse::pageDown},
                            {"goTop", &XbpBrowse::goTop}, {"goBottom", &XbpBrowse::goBottom},
                            {"firstCol", &XbpBrowse::firstCol}, {"lastCol", &XbpBrowse::lastCol},
                            {"left", &XbpBrowse::left}, {"right", &XbpBrowse::right},
                            {"panLeft", &XbpBrowse::panLeft}, {"panRight", &XbpBrowse::panRight},
                            {"panHome", &XbpBrowse::panHome}, {"panEnd", &XbpBrowse::panEnd},
                            {"refreshAll", &XbpBrowse::refreshAll},
                            {"refreshCurrent", &XbpBrowse::refreshCurrent},
                            {"forceStable", &XbpBrowse::forceStable}})
        navigation(d, name, fn);
    d.method("refreshRows", [](Object& o, Args& a) {
        B(o).refreshRows(intOf(a[0], 1), intOf(a[1], intOf(a[0], 1)));
        return self(o);
    });
    d.method("stabilize", [](Object& o, Args&) { return Value(B(o).stabilize()); });
}

void describeColumn(ClassDesc& d) {
    d.var("dataLink", &XbpColumn::dataLink);
    d.var("colorBlock", &XbpColumn::colorBlock);
    d.var("picture", &XbpColumn::picture);
    d.member("dataArea", [](Object& o) { return partValue(C(o).dataArea()); }, {}, Access::ReadOnly);
    d.member("heading", [](Object& o) { return partValue(C(o).headingArea()); }, {}, Access::ReadOnly);
    d.member("footing", [](Object& o) { return partValue(C(o).footingArea()); }, {}, Access::ReadOnly);
    d.method("hiliteRow", [](Object& o, Args& a) {
        C(o).hiliteRow(intOf(a[0]), a.passed(1) ? boolOf(a[1]) : true, boolOf(a[2]),
                       a.passed(3) ? boolOf(a[3]) : true);
        return self(o);
    });
    d.method("refreshRows", [](Object& o, Args& a) {
        C(o).refreshRows(intOf(a[0], 1), intOf(a[1], intOf(a[0], 1)));
        return self(o);
    });
}

}  // namespace

const ClassDesc& XbpBrowse::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpBrowse", {&XbpPart::xbpDesc()});
        describeBrowseState(d);
        describeBrowseMethods(d);
        return d;
    }();
    return desc;
}

const ClassDesc& XbpColumn::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpColumn", {&XbpPart::xbpDesc()});
        describeColumn(d);
        return d;
    }();
    return desc;
}

const ClassDesc& XbpCellGroup::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpCellGroup", {&XbpPart::xbpDesc()});
        d.method("cellRect", [](Object& o, Args& a) { return A(o).cellRect(intOf(a[0])); });
        d.method("cellFromPos", [](Object& o, Args& a) { return Value(A(o).cellFromPos(pointOf(a[0]))); });
        return d;
    }();
    return desc;
}

void registerBrowseClasses() {
    registerClass("XbpBrowse", [](Args& a) -> ObjectPtr {
        auto b = std::make_shared<XbpBrowse>();
        b->init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return b;
    });
    registerClass("XbpColumn", [](Args& a) -> ObjectPtr {
        auto c = std::make_shared<XbpColumn>();
        c->init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return c;
    });
}

}  // namespace zev::xbp

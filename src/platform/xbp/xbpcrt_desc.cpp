// Members and methods of XbpCrt for run-time expressions, and its class function.
#include "platform/rt/object.h"
#include "platform/xbp/xbpcrt.h"

namespace zev::xbp {

namespace {

XbpCrt& T(Object& o) { return static_cast<XbpCrt&>(o); }
Value selfValue(Object& o) { return Value(o.self()); }
double numOf(const Value& v) { return v.isNum() ? v.n() : 0; }

}  // namespace

const ClassDesc& XbpCrt::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpCrt", {&XbpPart::xbpDesc()});
        d.method("init", [](Object& o, Args& a) {
            T(o).initCrt(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
            return selfValue(o);
        });
        d.member("title", [](Object& o) { return T(o).title; },
                 [](Object& o, const Value& v) { T(o).setTitle(v); });
        d.member("fontWidth", [](Object& o) { return Value(T(o).cellWidth()); },
                 [](Object& o, const Value& v) { T(o).fontWidth = numOf(v); });
        d.member("fontHeight", [](Object& o) { return Value(T(o).cellHeight()); },
                 [](Object& o, const Value& v) { T(o).fontHeight = numOf(v); });
        d.member("fontName", [](Object& o) { return Value(T(o).fontName); },
                 [](Object& o, const Value& v) { if (v.isChar()) T(o).fontName = v.str(); });
        d.method("setModalState", [](Object& o, Args& a) {
            return Value(T(o).setModalState(a[0].isNum() ? static_cast<int>(a[0].n()) : 1));
        });
        d.method("getModalState", [](Object& o, Args&) { return Value(T(o).modalState()); });
        d.method("maxRow", [](Object& o, Args&) { return Value(T(o).screen().maxRow()); });
        d.method("maxCol", [](Object& o, Args&) { return Value(T(o).screen().maxCol()); });
        return d;
    }();
    return desc;
}

// XbpCrt():new(oParent, oOwner, aPos, nRows, nCols, cTitle, lVisible)
void registerCrtClass() {
    registerClass("XbpCrt", [](Args& a) -> ObjectPtr {
        auto c = std::make_shared<XbpCrt>();
        c->initCrt(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        return c;
    });
}

}  // namespace zev::xbp

#include "editctl/invisible_get.h"

namespace zev::editctl {

InvisibleGet& InvisibleGet::init(const Value& nRow, const Value& nCol, const Value& bVarBlock,
                                 const Value& cVarName, const Value& cPicture, const Value& cColor,
                                 const Value& bValid, const Value& bWhen) {
    xbp::Get::init(0, 0, bVarBlock, cVarName, cPicture, Value(), bValid, bWhen);
    return *this;
}

const ClassDesc& InvisibleGet::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("InvisibleGet", {&xbp::Get::desc()});
        d.method("init", [](Object& o, Args& a) {
            static_cast<InvisibleGet&>(o).init(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            return Value(o.self());
        });
        d.method("display", [](Object& o, Args&) { return Value(o.self()); });
        return d;
    }();
    return desc;
}

}  // namespace zev::editctl

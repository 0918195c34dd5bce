#include "masks/mstatic.h"

#include "masks/control_rules.h"
#include "masks/value_util.h"
#include "platform/rt/vars.h"

namespace zev::masks {

void MStatic::Init(const Value& oParent, const Value& oOwner, const Value& aPos, const Value& aSize,
                   const Value& aPP, const Value& lVisible, const Value& nType, const Value& cText) {
    const int kind = intArg(nType, 0);
    const int textOptions = staticOptionsFor(kind);
    Value pp = aPP.isNil() ? Value::array({Value::array({Value(xbp::XBP_PP_FGCLR), Value(1)}),
                                           Value::array({Value(xbp::XBP_PP_BGCLR), Value(0)})})
                           : aPP;
    if (kind == xbp::XBPSTATIC_TYPE_GROUPBOX)
        push(pp, Value::array({Value(xbp::XBP_PP_COMPOUNDNAME), Value("8.Arial kursiv")}));
    XbpStatic::init(oParent, oOwner, aPos, aSize, pp, lVisible);
    type = kind == 0 ? xbp::XBPSTATIC_TYPE_TEXT : kind;
    setCaption(cText);
    if (type == xbp::XBPSTATIC_TYPE_TEXT && textArg(vars::get("cColor")).starts_with("D")) {
        if (xbp::XbpPtr p = parent()) setColorBG(Value(p->colorBG()));
        setColorFG(Value(7));
    }
    clipSiblings = false;
    options = textOptions;
}

void MStatic::CREATE(const Value& oParent, const Value& oOwner, const Value& aPos, const Value& aSize,
                     const Value& aPP, const Value& lVisible) {
    XbpStatic::create(oParent, oOwner, aPos, aSize, aPP, lVisible);
}

const ClassDesc& MStatic::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("MStatic", {&XbpStatic::desc()});
        c.method("Init", [](Object& o, Args& a) {
            static_cast<MStatic&>(o).Init(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            return Value(o.self());
        });
        c.method("CREATE", [](Object& o, Args& a) {
            static_cast<MStatic&>(o).CREATE(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

MStaticPtr makeStatic(const Value& oParent, const Value& oOwner, const Value& aPos,
                      const Value& aSize, const Value& aPP, int nType, const std::string& cText) {
    auto s = xbp::XbpPart::make<MStatic>();
    s->Init(oParent, oOwner, aPos, aSize, aPP, Value(), Value(nType), Value(cText));
    s->CREATE();
    return s;
}

}  // namespace zev::masks

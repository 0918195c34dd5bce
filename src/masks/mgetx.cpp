#include "masks/mgetx.h"

#include "masks/bound_label.h"
#include "masks/control_rules.h"
#include "masks/data_links.h"
#include "masks/value_util.h"
#include "platform/rt/hooks.h"

namespace zev::masks {

namespace {

// FIELD_TYPE of the current row of the current work area (the mask table while a screen is
// built); "" when the current area has no such field.
std::string currentRowType() {
    Value v;
    if (!tableHooks().fieldGet("FIELD_TYPE", v) || !v.isChar()) return {};
    return rtrim(v.str());
}

}  // namespace

void MGetX::INIT(const Value& oDlg1, const Value&, const Value& aPos, const Value& aSize,
                 const Value& aPP, const Value&, const Value& y, const Value& nFa, const Value& lT,
                 const Value& cPicture, const Value& cTEXT, const Value& aPosT, const Value& aSizeT,
                 const Value& aPPTxt, const Value& nA) {
    makeFieldLabel(oDlg1, cTEXT, aPosT, aSizeT, aPPTxt);
    XbpGet::init(oDlg1, Value(), aPos, aSize, aPP);
    clipSiblings = true;
    tabStop = truthy(lT);
    setHiliteSlots(*this);
    group = xbp::XBP_WITHIN_GROUP;
    setBufferLength(intArg(nFa));

    const int field = intArg(y), area = intArg(nA);
    const GetRule rule = getRuleFor(field, fieldTypeOf(field, area), currentRowType(), numArg(nFa),
                                    textArg(cPicture));
    switch (rule.binding) {
        case GetBinding::Array:
            dataLink = arrayLink(aPPTxt, area);
            break;
        case GetBinding::UpperField:
        case GetBinding::Field:
            dataLink = fieldLink(field, area, rule.binding == GetBinding::UpperField);
            // A write in a network installation locks the record of the bound area.
            workArea = Value(area);
            break;
        case GetBinding::None:
            break;
    }
    if (rule.picture) setPicture(Value(*rule.picture));
    cargo = Value(fieldNameOf(field, area));
}

void MGetX::CREATE(const Value& oParent, const Value& oOwner, const Value& aPos, const Value& aSize,
                   const Value& aPP, const Value& lVisible) {
    XbpGet::create(oParent, oOwner, aPos, aSize, aPP, lVisible);
    SetData();
}

const ClassDesc& MGetX::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("MGetX", {&XbpGet::desc()});
        auto G = [](Object& o) -> MGetX& { return static_cast<MGetX&>(o); };
        c.method("INIT", [G](Object& o, Args& a) {
            G(o).INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                      a[12], a[13], a[14]);
            return Value(o.self());
        });
        c.method("CREATE", [G](Object& o, Args& a) {
            G(o).CREATE(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

}  // namespace zev::masks

#include "masks/mmle.h"

#include "editctl/field_write_lock.h"
#include "masks/bound_label.h"
#include "masks/data_links.h"
#include "masks/value_util.h"
#include "platform/rdd/workspace.h"

namespace zev::masks {

void MMle::INIT(const Value& oDlg1, const Value&, const Value& aPos, const Value& aSize,
                const Value& aPP, const Value&, const Value& y, const Value&, const Value& lT,
                const Value& cTEXT, const Value& aPosT, const Value& aSizeT, const Value& aPPTxt,
                const Value& nA) {
    makeFieldLabel(oDlg1, cTEXT, aPosT, aSizeT, aPPTxt);
    XbpMLE::init(oDlg1, Value(), aPos, aSize, aPP);
    area_ = intArg(nA);
    dataLink = fieldLink(intArg(y), area_);
    clipSiblings = true;
    ignoreTab = true;
    tabStop = truthy(lT);
    setHiliteSlots(*this);
    wordWrap = true;
    horizScroll = false;
    group = xbp::XBP_END_GROUP;
    cargo = Value(fieldNameOf(intArg(y), intArg(nA)));
}

void MMle::CREATE(const Value& oDlg1, const Value&, const Value& aPos, const Value& aSize,
                  const Value& aPP) {
    XbpMLE::create(oDlg1, Value(), aPos, aSize, aPP);
    setData();
}

// The text goes to the record shown (in a network installation under its record lock), so
// nothing typed waits for a record move or the end of the program.
void MMle::killInputFocus(const Value& mp1, const Value& mp2) {
    auto keep = self();
    const bool bound = area_ >= 1 && area_ <= rdd::Workspace::kAreas && rdd::workspace().area(area_).used();
    if (changed && editable() && bound && dataLink.isBlock()) {
        editctl::FieldWriteLock lock{Value(area_)};
        getData();
        lock.done();
    }
    XbpMLE::killInputFocus(mp1, mp2);
}

const ClassDesc& MMle::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("MMle", {&XbpMLE::desc()});
        auto M = [](Object& o) -> MMle& { return static_cast<MMle&>(o); };
        c.method("INIT", [M](Object& o, Args& a) {
            M(o).INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                      a[12], a[13]);
            return Value(o.self());
        });
        c.method("CREATE", [M](Object& o, Args& a) {
            M(o).CREATE(a[0], a[1], a[2], a[3], a[4]);
            return Value(o.self());
        });
        // The data-link members a data-bound dialog sends: nothing is written before
        // getData, so undo loads the field again; validate is the toolkit's.
        c.method("undo", [M](Object& o, Args&) {
            M(o).setData();
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

}  // namespace zev::masks

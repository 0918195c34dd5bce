#include "start/focus_hilite.h"

#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"

namespace zev {

namespace {

void colour(const Value& part, int fg, int bg) {
    xbp::XbpPtr p = xbp::partOf(part);
    if (!p) return;
    p->setPresParam(Value::array({Value::array({Value(xbp::XBP_PP_FGCLR), Value(fg)}),
                                  Value::array({Value(xbp::XBP_PP_BGCLR), Value(bg)})}));
}

}  // namespace

void HiliteSle(const Value& oXbpSle) {
    // An undeclared oFocSle lives only in this frame: nobody keeps it.
    PrivateFrame frame;
    colour(oXbpSle, 1, 7);
    xbp::XbpPtr focused = xbp::SetAppFocus();
    vars::assign("oFocSle", focused ? Value(std::static_pointer_cast<Object>(focused)) : Value());
}

void DeHiliteSle(const Value& oXbpSle) { colour(oXbpSle, 1, 0); }

namespace start {

Value hiliteBlock() {
    return makeBlock([](Args& a) {
        HiliteSle(a[2]);
        return Value();
    });
}

Value deHiliteBlock() {
    return makeBlock([](Args& a) {
        DeHiliteSle(a[2]);
        return Value();
    });
}

}  // namespace start
}  // namespace zev

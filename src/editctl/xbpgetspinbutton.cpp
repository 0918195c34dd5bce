#include "editctl/xbpgetspinbutton.h"

#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::editctl {

using namespace zev::xbp;

namespace {

bool editsNumber(int nKey) {
    switch (nKey) {
    case xbeK_BS: case xbeK_DEL: case xbeK_LEFT: case xbeK_RIGHT: case xbeK_HOME: case xbeK_END:
    case xbeK_UP: case xbeK_DOWN:
        return true;
    default:
        return nKey >= 32 && nKey <= 255;
    }
}

}  // namespace

std::shared_ptr<XbpGetSpinbutton> XbpGetSpinbutton::make(const Value& parent, const Value& owner,
                                                         const Value& pos, const Value& size,
                                                         const Value& presParam, const Value& visible) {
    auto s = std::make_shared<XbpGetSpinbutton>();
    s->init(parent, owner, pos, size, presParam, visible);
    return s;
}

void XbpGetSpinbutton::keyboard(int nKey) {
    auto keep = self();
    if (nKey == xbeK_ALT_UP) {
        XbpSpinbutton::keyboard(xbeK_UP);
        return;
    }
    if (nKey == xbeK_ALT_DOWN) {
        XbpSpinbutton::keyboard(xbeK_DOWN);
        return;
    }
    if (controller.isObject()) {
        Value r = controller.obj()->send("keyboard", {Value(nKey)});
        if (r.isLogical() && r.l()) {
            // The controller may only have shown the key to the window's key handler: a key
            // that edits or spins the number still reaches the control while it keeps the focus.
            if (!isDestroyed() && focusPart().get() == this && editsNumber(nKey)) defaultKey(nKey);
            return;
        }
    }
    XbpSpinbutton::keyboard(nKey);
}

const ClassDesc& XbpGetSpinbutton::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpGetSpinbutton", {&XbpSpinbutton::desc()});
        d.var("controller", &XbpGetSpinbutton::controller);
        d.method("keyboard", [](Object& o, Args& a) {
            static_cast<XbpGetSpinbutton&>(o).keyboard(a[0].isNum() ? static_cast<int>(a[0].n()) : 0);
            return Value(o.self());
        });
        d.method("INIT", [](Object& o, Args& a) {
            static_cast<XbpGetSpinbutton&>(o).init(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        return d;
    }();
    return desc;
}

}  // namespace zev::editctl

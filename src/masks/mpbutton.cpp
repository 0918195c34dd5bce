#include "masks/mpbutton.h"

#include "masks/button_rules.h"
#include "masks/pbuttprog.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/rt/hooks.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpstatic.h"
#include "start/error_handler.h"

namespace zev::masks {

using namespace zev::literals;

namespace {

// The dialog a button writes and re-reads; a button made without one (the mask window's)
// skips both steps.
struct DialogRef {
    std::weak_ptr<Object> dialog;

    void send(const char* method) const {
        if (auto d = dialog.lock(); d && d->hasMethod(method)) d->send(method);
    }
};

Value okAction(DialogRef dlg) {
    return makeBlock([dlg](Args&) {
        dlg.send("writeData");
        xbp::PostAppEvent(xbp::xbeP_Close);
        return Value();
    });
}

Value programAction(DialogRef dlg, std::weak_ptr<Object> parent, std::string program,
                    Value caption, Value aData1) {
    return makeBlock([=](Args&) {
        dlg.send("writeData");
        const int area = tableHooks().currentArea();
        {
            auto p = parent.lock();
            struct Reselect {
                int area;
                ~Reselect() { tableHooks().selectArea(area); }
            } reselect{area};
            // A program that fails ends alone: the screen the button stands on goes on, its
            // record re-read as after any program.
            start::runStoredProgram(
                [&] { PButtProg(p ? Value(p) : Value(), program, caption, aData1, vars::get("nFontR")); },
                "Das Programm der Schaltfläche \""_cp + xbp::stripTilde(textArg(caption)) + "\"");
        }
        dlg.send("readData");
        if (xbp::XbpPtr f = xbp::partOf(vars::get("oFocSle"))) xbp::SetAppFocus(f);
        return Value();
    });
}

}  // namespace

void MPButton::INIT(const Value& oDlg1, const Value& oDlg2, const Value& aPos, const Value& aSize,
                    const Value&, const Value&, const Value& cButtProg, const Value& cCaption,
                    const Value& aData1, const Value&, const Value&) {
    XbpPushButton::init(oDlg1, Value(), aPos, aSize);
    setCaption(cCaption);
    clipSiblings = true;
    DialogRef dlg{oDlg2.isObject() ? std::weak_ptr<Object>(oDlg2.deref().obj()) : std::weak_ptr<Object>()};
    const std::string caption = textArg(cCaption), program = textArg(cButtProg);
    switch (buttonActionFor(caption, program)) {
        case ButtonAction::Ok:
            setSlot(xbp::Slot::Activate, okAction(dlg));
            break;
        case ButtonAction::Program: {
            std::weak_ptr<Object> parent;
            if (oDlg1.isObject()) parent = oDlg1.deref().obj();
            setSlot(xbp::Slot::Activate, programAction(dlg, parent, program, cCaption, aData1));
            break;
        }
        case ButtonAction::None:
            break;
    }
}

void MPButton::CREATE(const Value& oDlg1, const Value&, const Value& aPos, const Value& aSize,
                      const Value& aPP, const Value& lVisible) {
    XbpPushButton::create(oDlg1, Value(), aPos, aSize, aPP, lVisible);
}

const ClassDesc& MPButton::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("MPButton", {&XbpPushButton::desc()});
        auto B = [](Object& o) -> MPButton& { return static_cast<MPButton&>(o); };
        c.method("INIT", [B](Object& o, Args& a) {
            B(o).INIT(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a.count() > 8 ? a.raw(8) : Value(),
                      a[9], a[10]);
            return Value(o.self());
        });
        c.method("CREATE", [B](Object& o, Args& a) {
            B(o).CREATE(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        return c;
    }();
    return d;
}

}  // namespace zev::masks

#include "editctl/editctl.h"

#include "editctl/scmanager.h"
#include "editctl/xbpget.h"
#include "editctl/xbpgetcolumn.h"
#include "editctl/xbpgetcontroller.h"
#include "editctl/xbpgetspinbutton.h"
#include "platform/rt/functions.h"

namespace zev::editctl {

void registerXbpGetControllerClass();

namespace {

// A shortcut manager on its own (screens use it as a superclass of their dialog).
class SCManagerObject : public Object, public SCManager {
public:
    const ClassDesc& classDesc() const override { return scManagerDesc(); }
};

}  // namespace

void registerEditControls() {
    registerXbpGetClass();
    registerXbpGetControllerClass();
    registerXbpGetColumnClass();
    registerClass("XbpGetSpinbutton", [](Args& a) -> ObjectPtr {
        return XbpGetSpinbutton::make(a[0], a[1], a[2], a[3], a[4], a[5]);
    });
    registerClass("SCManager", [](Args&) -> ObjectPtr { return std::make_shared<SCManagerObject>(); });
    Functions::add("EnableRadioButton", [](Args& a) { return EnableRadioButton(xbp::partOf(a[0])); },
                   FunctionKind::Application);
}

}  // namespace zev::editctl

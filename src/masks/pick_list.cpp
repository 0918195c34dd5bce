#include "masks/pick_list.h"

#include "masks/value_util.h"
#include "platform/rt/vars.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::masks {

using namespace zev::xbp;

namespace {

Value ownerOf(const Value& oDlg1) {
    XbpPtr caller = partOf(oDlg1);
    return caller && partOf(caller->cargo) ? caller->cargo : Value();
}

std::shared_ptr<OVDialog> makeListDialog(const Value& oDlg1, const PickList& list) {
    auto dlg = XbpPart::make<OVDialog>();
    dlg->init(Value(ObjectPtr(AppDesktop())), ownerOf(oDlg1), pointValue({10, 10}),
              sizeValue({list.width, list.height}), Value(), Value(false));
    dlg->title = Value(list.title);
    dlg->taskList = true;
    dlg->maxButton = false;
    dlg->border = 10;
    dlg->create();
    dlg->drawingArea()->setColorBG(Value(list.background));
    dlg->drawingArea()->cargo = Value(ObjectPtr(dlg));
    return dlg;
}

std::shared_ptr<AppBrowse> makeBrowse(const std::shared_ptr<OVDialog>& dlg, const PickList& list) {
    auto b = XbpPart::make<AppBrowse>();
    Value font = vars::get("cFont");
    Value pp = font.isChar() ? Value::array({Value::array({Value(XBP_PP_COMPOUNDNAME), font})}) : Value();
    b->setup(dlg->drawingArea(), "TOP", list.browseWidthPercent, 100, pp);
    for (const PickColumn& c : list.columns)
        b->fieldDef(c.field, Value(), c.flag, c.width,
                    Value::array({Value::array({Value(XBP_PP_FIELDDEF_HEADING), Value(c.heading)})}));
    b->display();
    return b;
}

}  // namespace

bool runPickList(const Value& oDlg1, const PickList& list) {
    PrivateFrame frame;
    VarCell oCB = frame.declare("oCB");
    XbpPtr focusBefore = focusPart();
    auto dlg = makeListDialog(oDlg1, list);
    *oCB = Value(ObjectPtr(dlg->drawingArea()));
    struct Cleanup {
        std::shared_ptr<OVDialog> dlg;
        XbpPtr focus;
        ~Cleanup() {
            dlg->setModalState(XBP_DISP_MODELESS);
            dlg->destroy();
            if (focus && !focus->isDestroyed()) SetAppFocus(focus);
        }
    } cleanup{dlg, focusBefore};
    auto browse = makeBrowse(dlg, list);
    dlg->setModalState(XBP_DISP_APPMODAL);
    dlg->show();
    SetAppFocus(browse);
    return runPickLoop(dlg);
}

bool runPickLoop(const std::shared_ptr<OVDialog>& dlg, const std::function<void(int)>& otherKey) {
    bool taken = true;
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_ItemSelected) {
            // A pick in the list ends it; an item chosen in another control of the window does not.
            XbpPtr f = focusPart();
            if (f && f->isDerivedFrom("XbpBrowse")) PostAppEvent(xbeP_Close, {}, {}, dlg);
        } else if (nEvent == xbeP_Keyboard) {
            const int key = intArg(mp1);
            if (key == xbeK_ENTER || key == xbeK_F10) {
                PostAppEvent(xbeP_Close, {}, {}, dlg);
            } else if (key == xbeK_ESC) {
                taken = false;
                PostAppEvent(xbeP_Close, {}, {}, dlg);
            } else if (otherKey) {
                otherKey(key);
            }
        }
        if (target && !target->isDestroyed()) target->handleEvent(nEvent, mp1, mp2);
    } while (nEvent != xbeP_Close);
    return taken;
}

}  // namespace zev::masks

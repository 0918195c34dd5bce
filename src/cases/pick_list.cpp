#include "cases/pick_list.h"

#include "masks/ovdialog.h"
#include "platform/rt/vars.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::cases {

using namespace zev::xbp;

namespace {

Value ownerOf(const Value& oDlg1) {
    XbpPtr caller = partOf(oDlg1);
    return caller && partOf(caller->cargo) ? caller->cargo : Value();
}

std::shared_ptr<masks::OVDialog> makeListDialog(const Value& oDlg1, const PickList& list) {
    auto dlg = XbpPart::make<masks::OVDialog>();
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

std::shared_ptr<AppBrowse> makeBrowse(const std::shared_ptr<masks::OVDialog>& dlg, const PickList& list) {
    auto b = XbpPart::make<AppBrowse>();
    Value font = vars::get("cFont");
    Value pp = font.isChar() ? Value::array({Value::array({Value(XBP_PP_COMPOUNDNAME), font})}) : Value();
    b->setup(dlg->drawingArea(), "TOP", list.browseWidthPercent, 100, pp);
    for (const PickColumn& c : list.columns)
        b->fieldDef(c.field, Value(), false, c.width,
                    Value::array({Value::array({Value(XBP_PP_FIELDDEF_HEADING), Value(c.heading)})}));
    b->display();
    return b;
}

// The list's own loop; every event goes on to its target afterwards.
bool runLoop(const std::shared_ptr<masks::OVDialog>& dlg) {
    bool taken = true;
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_ItemSelected) {
            PostAppEvent(xbeP_Close, {}, {}, dlg);
        } else if (nEvent == xbeP_Keyboard) {
            const int key = mp1.isNum() ? static_cast<int>(mp1.n()) : 0;
            if (key == xbeK_ENTER || key == xbeK_F10) PostAppEvent(xbeP_Close, {}, {}, dlg);
            if (key == xbeK_ESC) {
                taken = false;
                PostAppEvent(xbeP_Close, {}, {}, dlg);
            }
        }
        if (target) target->handleEvent(nEvent, mp1, mp2);
    } while (nEvent != xbeP_Close);
    return taken;
}

}  // namespace

bool runPickList(const Value& oDlg1, const PickList& list) {
    PrivateFrame frame;
    VarCell oCB = frame.declare("oCB");
    XbpPtr focusBefore = focusPart();
    auto dlg = makeListDialog(oDlg1, list);
    *oCB = Value(ObjectPtr(dlg->drawingArea()));
    struct Cleanup {
        std::shared_ptr<masks::OVDialog> dlg;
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
    return runLoop(dlg);
}

}  // namespace zev::cases

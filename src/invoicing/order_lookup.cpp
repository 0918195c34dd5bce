// The order line lookup of the batch entry.
#include "editctl/xbpget.h"
#include "invoicing/batch_entry.h"
#include "invoicing/common.h"
#include "masks/ovdialog.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::invoicing {

using namespace zev::xbp;

namespace {

Value heading(const std::string& h) {
    return Value::array({Value::array({Value(XBP_PP_FIELDDEF_HEADING), Value(h)})});
}

// The list's loop: a pick, Enter, F10 or closing take the line; Esc leaves without one.
bool runList(const std::shared_ptr<masks::OVDialog>& dlg) {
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

bool StapAufSuch(const std::string& cAuf, const Value& oDlg1) {
    const double nV = scaleFactor();
    AreaBack back{selectArea(kLines)};
    rdd::WorkArea& lines = area(kLines);
    lines.goTop();
    XbpPtr focusBefore = focusPart();
    auto dlg = XbpPart::make<masks::OVDialog>();
    dlg->init(obj(AppDesktop()), ownerOf(oDlg1), pointValue({10, 10}), sizeValue({scaled(740, nV), scaled(460, nV)}),
              Value(), Value(false));
    dlg->taskList = true;
    dlg->title = Value("Aufstellung zu " + cAuf);
    dlg->maxButton = false;
    dlg->border = 10;
    dlg->create();
    dlg->drawingArea()->setColorBG(Value(13));
    dlg->drawingArea()->cargo = obj(dlg);
    lines.seek(Value(cAuf), false);
    bool taken = false;
    {
        auto list = XbpPart::make<AppBrowse>();
        Value font = vars::get("cFont");
        Value pp = font.isChar() ? Value::array({Value::array({Value(XBP_PP_COMPOUNDNAME), font})}) : Value();
        list->setup(dlg->drawingArea(), "TOP", 95, 100, pp);
        list->fieldDef("AUFTRNR", Value(), false, 5, heading("Auftrag"));
        list->fieldDef("ZUGR_Z_ST", Value(), false, 5, heading("Art-Nr."));
        list->fieldDef(varText("bezeichZ1"), Value(), false, static_cast<int>(varNum("nBezWb1")), heading("Leistung (Zeile1)"));
        if (varNum("nBezZeil") == 2)
            list->fieldDef(varText("bezeichZ2"), Value(), false, static_cast<int>(varNum("nBezWb2")),
                           heading("Leistung (Zeile2)"));
        list->fieldDef(varText("b_g"), Value(), false, 6, heading("Betrag/" + varText("w_g")));
        list->fieldDef("KENNZ", Value(), true, 0, heading("K"));
        list->display();
        dlg->setModalState(XBP_DISP_APPMODAL);
        dlg->show();
        SetAppFocus(list);
        taken = runList(dlg);
        dlg->setModalState(XBP_DISP_MODELESS);
        dlg->destroy();
    }
    if (focusBefore && !focusBefore->isDestroyed()) SetAppFocus(focusBefore);
    if (taken) {
        const double order = lines.eof() ? 0 : fieldNum(lines, "auftrnr");
        rdd::WorkArea& batch = area(kBatchCopy);
        if (fieldNum(batch, "auftrnr") == 0) setField(batch, "auftrnr", Value(order));
        Value field = vars::get("oSle");
        if (auto sle = field.isObject() ? std::dynamic_pointer_cast<XbpSLE>(field.obj()) : nullptr)
            sle->setData(Value(strNum(order, 6, 0)));
    }
    return true;
}

}  // namespace zev::invoicing

#include "start/modal_window.h"

#include "platform/xbp/events.h"

namespace zev::start {

using namespace xbp;

std::string dialogFont() {
    int w = desktopSize().w;
    if (w > 1200) return "12.Arial";
    if (w > 1000) return "10.Arial";
    if (w > 750) return "8.Arial";
    return "7.Arial";
}

XbpPtr callerWindow(const Value& oDlg1) {
    XbpPtr p = partOf(oDlg1);
    return p ? p : AppDesktop();
}

XbpPoint centredOn(const XbpPtr& caller, XbpSize size, int lift) {
    XbpSize a = caller->currentSize();
    return {(a.w - size.w) / 2, (a.h - size.h + lift) / 2};
}

std::shared_ptr<XbpDialog> makeModalDialog(const XbpPtr& caller, XbpPoint pos, XbpSize size,
                                           const Value& title) {
    auto dlg = XbpPart::make<XbpDialog>();
    dlg->title = title;
    dlg->taskList = true;
    dlg->minButton = false;
    dlg->maxButton = false;
    Value owner = caller->cargo;
    Value pp = Value::array({Value::array({Value(XBP_PP_COMPOUNDNAME), Value(dialogFont())})});
    dlg->init(Value(AppDesktop()), partOf(owner) ? owner : Value(), pointValue(pos),
              sizeValue(size), pp, Value(false));
    dlg->create();
    dlg->drawingArea()->cargo = Value(std::static_pointer_cast<Object>(dlg));
    return dlg;
}

void showModal(const std::shared_ptr<XbpDialog>& dlg) {
    dlg->setModalState(XBP_DISP_APPMODAL);
    dlg->show();
}

void endModal(const std::shared_ptr<XbpDialog>& dlg, const XbpPtr& focusBefore) {
    dlg->setModalState(XBP_DISP_MODELESS);
    dlg->destroy();
    if (focusBefore && !focusBefore->isDestroyed()) SetAppFocus(focusBefore);
}

}  // namespace zev::start

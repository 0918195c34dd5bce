#include "cases/spouse.h"

#include "cases/bestff.h"
#include "cases/case_controls.h"
#include "editctl/xbpgetcontroller.h"
#include "masks/ovdialog.h"
#include "masks/value_util.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "start/table_routines.h"
#include "start/wait_notice.h"

namespace zev {

using namespace zev::xbp;

namespace cases {

namespace {

bool onCase() { return rdd::workspace().area(1).used() && !rdd::workspace().area(1).eof(); }

// The value the case window shows for a field, stored into the field by its control; the
// stored value when the mask has no control for it.
Value shownValue(const Value& oDlg1, const std::string& field) {
    if (XbpPtr c = caseControl(oDlg1, field)) return c->send("getData");
    return caseField(field);
}

void prefillSpouse(const Value& oDlg1) {
    rdd::workspace().select(1);
    Satzsp(oDlg1);
    putCaseField("EH_NAME", shownValue(oDlg1, "NAME"));
    putCaseField("EH_VNAME", Value(""));
    putCaseField("EH_GEBN", Value(""));
    putCaseField("EH_STR", shownValue(oDlg1, "STRASSE"));
    putCaseField("EH_ORT", shownValue(oDlg1, "PLZ_ORT"));
    putCaseField("EH_GEBD", Value::date(0));
    rdd::workspace().area(1).unlockRecord(rdd::workspace().area(1).recNo());
}

bool isEmptyText(const Value& v) { return !v.isChar() || v.str().find_first_not_of(' ') == std::string::npos; }

std::shared_ptr<masks::OVDialog> makeSpouseDialog(const Value& oDlg1, const std::string& title, int w, int h) {
    XbpPtr caller = partOf(oDlg1);
    XbpSize cs = caller ? caller->currentSize() : desktopSize();
    auto dlg = XbpPart::make<masks::OVDialog>();
    dlg->init(Value(ObjectPtr(AppDesktop())), caller ? caller->cargo : Value(),
              pointValue({(cs.w - w) / 2, (cs.h - h + 20) / 2}), sizeValue({w, h}), Value(), Value(false));
    dlg->title = Value(title);
    dlg->taskList = true;
    dlg->minButton = false;
    dlg->maxButton = false;
    dlg->create();
    // The loop below destroys the dialog, not its close handling.
    dlg->setSlot(Slot::Close, makeBlock([](Args&) { return Value(); }));
    dlg->drawingArea()->cargo = Value(ObjectPtr(dlg));
    return dlg;
}

void storeAndClose(const std::shared_ptr<masks::OVDialog>& dlg, const BestFFPtr& form) {
    rdd::workspace().select(1);
    if (onCase()) {
        Satzsp(Value(ObjectPtr(dlg->drawingArea())));
        for (const Value& c : form->editControls.arr()->items) masks::sendTo(c, "getData");
        rdd::workspace().area(1).unlockRecord(rdd::workspace().area(1).recNo());
    }
    PostAppEvent(xbeP_Close, {}, {}, dlg);
}

void runSpouseLoop(const std::shared_ptr<masks::OVDialog>& dlg, const BestFFPtr& form) {
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        // A wait for another workstation given up: the action is not done, the window stays.
        const bool done = start::doneUnlessWaitGivenUp([&] {
            if (nEvent == xbeP_Keyboard) {
                const int key = masks::intArg(mp1);
                const bool onButton = key == xbeK_ENTER && target && target->isDerivedFrom("XbpPushButton");
                if (onButton || key == xbeK_ESC || key == xbeK_F10 || key == xbeK_PGDN) storeAndClose(dlg, form);
            }
            if (target) target->handleEvent(nEvent, mp1, mp2);
        }, dlg);
        if (!done) nEvent = xbeP_None;
    } while (nEvent != xbeP_Close);
}

}  // namespace

}  // namespace cases

bool Ehe(const Value& oDlg1, int nXsize, int nYsize) {
    if (cases::onCase() && cases::isEmptyText(cases::caseField("EH_NAME"))) cases::prefillSpouse(oDlg1);
    Ehedialog(oDlg1, "Ehe-Partner :", nXsize, nYsize);
    return true;
}

bool Ehedialog(const Value& oDlg1, const std::string& cTitle, int nXsize, int nYsize) {
    PrivateFrame frame;
    VarCell oCB = frame.declare("oCB");
    frame.declare("oXbp1");
    const double nV = desktopSize().w / 800.0;
    rdd::workspace().select(1);
    XbpPtr focusBefore = focusPart();
    auto dlg = cases::makeSpouseDialog(oDlg1, cTitle, nXsize, nYsize);
    *oCB = Value(ObjectPtr(dlg->drawingArea()));

    masks::MaskArgs a;
    a.oParent = *oCB;
    a.oOwner = Value(ObjectPtr(dlg));
    a.aPos = pointValue({0, 0});
    a.ASize = Value::array({Value(nXsize), Value(nYsize - 35 * nV)});
    a.nBz = 25 * nV;
    a.cFF = "s_best";
    a.nAnf = 500;
    a.nEnd = 999;
    a.nA = 1;
    cases::BestFFPtr form;
    editctl::XbpGetControllerPtr controller;
    struct Cleanup {
        std::shared_ptr<masks::OVDialog> dlg;
        cases::BestFFPtr& form;
        XbpPtr focus;
        ~Cleanup() {
            dlg->setModalState(XBP_DISP_MODELESS);
            if (form) {
                rdd::workspace().area(1).notifier().remove(form);
                form->destroy();
            }
            dlg->destroy();
            if (focus && !focus->isDestroyed()) SetAppFocus(focus);
        }
    } cleanup{dlg, form, focusBefore};

    form = cases::BestFF::build(a);
    for (const Value& c : form->editControls.arr()->items) dlg->addEditControl(c);
    dlg->setModalState(XBP_DISP_APPMODAL);
    dlg->show();
    controller = editctl::XbpGetController::make(dlg);
    controller->create();
    controller->read(1, false);
    cases::runSpouseLoop(dlg, form);
    return true;
}

}  // namespace zev

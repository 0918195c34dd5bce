#include "insurance/vers_screen.h"

#include "editctl/xbpget.h"
#include "editctl/xbpgetcontroller.h"
#include "insurance/versff.h"
#include "insurance/work_copy.h"
#include "masks/ovdialog.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbrowse.h"
#include "platform/xbp/xbpstatic.h"
#include "platform/rdd/notifier.h"
#include "start/focus_hilite.h"
#include "start/modal_dialog.h"
#include "start/modal_fen.h"
#include "start/wait_notice.h"

namespace zev::insurance {

using namespace zev::literals;
using namespace zev::xbp;

namespace {

int scaled(double v, double nV) { return static_cast<int>(v * nV); }
Value obj(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }
std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }
std::string trim(const Value& v) { return masks::rtrim(text(v)); }

Value caseField(const char* name) {
    rdd::WorkArea& best = rdd::workspace().area(1);
    const int pos = best.fieldPos(name);
    return pos > 0 ? best.fieldGet(pos) : Value();
}

std::string windowTitle(const std::string& cAuf) {
    return "Versicherungsanschreiben zu Auftrag " + cAuf + " / Verstorbener: " + trim(caseField("NAME")) + ", " +
           trim(caseField("VORNAME")) + " / Auftraggeber: " + trim(caseField("ANSP_NAME")) + ", " +
           trim(caseField("ANSP_VNAME"));
}


// The rows a browse of the form reads to show itself move the work copy's pointer; they
// tell nobody, or the window would re-read every field for every row shown. A move the user
// makes in a browse is told once, after the browse has handled the event.
void quietRowReads(const Value& browses) {
    if (!browses.isArray()) return;
    for (const Value& b : browses.arr()->items) {
        auto browse = std::dynamic_pointer_cast<XbpBrowse>(partOf(b));
        if (!browse) continue;
        for (Value* block : {&browse->skipBlock, &browse->goTopBlock, &browse->goBottomBlock, &browse->goPosBlock}) {
            if (!block->isBlock()) continue;
            const Value original = *block;
            *block = makeBlock([original](Args& a) {
                rdd::Notifier& n = rdd::workspace().area(kWorkCopyArea).notifier();
                n.suspend();
                struct Resume {
                    rdd::Notifier& n;
                    ~Resume() { n.resume(); }
                } resume{n};
                return evalBlock(original, a);
            });
        }
    }
}

bool isFormBrowse(const Value& browses, const XbpPtr& part) {
    if (!part || !browses.isArray()) return false;
    for (const Value& b : browses.arr()->items)
        if (partOf(b) == part) return true;
    return false;
}

double nVSum() { return masks::numArg(vars::get("nVSum")); }

// Runs an action of the screen: false when it could not write the work copy (told).
bool doneUnlessWriteFailed(const std::function<bool()>& action) {
    try {
        return action();
    } catch (const RtError& e) {
        if (!toldWriteFailure(e, vars::get("oVEDA"))) throw;
        return false;
    }
}

class VersScreen {
public:
    VersScreen(std::string cAuf, Value oDlg1, double nV) : cAuf_(std::move(cAuf)), oDlg1_(std::move(oDlg1)), nV_(nV) {}
    ~VersScreen() { close(); }

    bool run() {
        build();
        loop();
        close();
        return lFlucht_;
    }

private:
    void build();
    void buildSumDisplay(const Value& da);
    void loop();
    // Answers true when the event is not passed to its target.
    bool onKey(int key, const XbpPtr& target);
    bool fieldIs(const XbpPtr& part, const std::string& upperName) const;
    void pressButton(int n);
    bool sumAboveLimit();
    void close();

    std::string cAuf_;
    Value oDlg1_;
    double nV_;
    bool lFlucht_ = false;
    std::shared_ptr<masks::OVDialog> dlg_;
    VersFFPtr form_;
    editctl::XbpGetControllerPtr controller_;
};

void VersScreen::build() {
    XbpPtr caller = partOf(oDlg1_);
    dlg_ = XbpPart::make<masks::OVDialog>();
    dlg_->init(obj(AppDesktop()), caller ? caller->cargo : Value(), pointValue({10, scaled(30, nV_)}),
               sizeValue({scaled(770, nV_), scaled(500, nV_)}), Value(), Value(false));
    dlg_->taskList = true;
    dlg_->maxButton = false;
    dlg_->title = Value(windowTitle(cAuf_));
    dlg_->create();
    // The loop ends the window; its own close handling does nothing.
    dlg_->setSlot(Slot::Close, makeBlock([](Args&) { return Value(); }));
    dlg_->lockUpdate(true);

    const Value da = obj(dlg_->drawingArea());
    dlg_->drawingArea()->setColorBG(Value(-255));
    vars::assign("oCB", da);
    vars::assign("oVEDA", da);
    dlg_->drawingArea()->cargo = Value(ObjectPtr(dlg_));
    buildSumDisplay(da);

    masks::MaskArgs a;
    a.oParent = da;
    a.oOwner = Value(ObjectPtr(dlg_));
    a.aPos = pointValue({scaled(330, nV_), 0});
    a.ASize = sizeValue({scaled(440, nV_), scaled(475, nV_)});
    a.nBz = 25 * nV_;
    a.cFF = "s_vv";
    a.nAnf = 0;
    a.nEnd = 299;
    a.nA = kWorkCopyArea;
    form_ = VersFF::build(a);
    vars::assign("oEdit", Value(ObjectPtr(form_)));
    quietRowReads(form_->BrowseFeld);
    for (size_t i : {1u, 2u})
        if (masks::count(form_->SingleZeile) >= i) masks::sendTo(form_->SingleZeile.at(i), "disable");
    for (const Value& c : form_->editControls.arr()->items) dlg_->addEditControl(c);

    rdd::workspace().select(kWorkCopyArea);
    dlg_->setModalState(XBP_DISP_APPMODAL);
    controller_ = editctl::XbpGetController::make(dlg_);
    controller_->create();
    controller_->read(4, false);
    dlg_->InitShortCuts(dlg_);
    dlg_->lockUpdate(false);
    dlg_->invalidateRect();
}

void VersScreen::buildSumDisplay(const Value& da) {
    auto label = XbpPart::make<XbpStatic>();
    label->init(da, Value(), pointValue({scaled(150, nV_), scaled(260, nV_)}),
                sizeValue({scaled(100, nV_), scaled(20, nV_)}));
    label->setCaption(Value("Bez-Summe/" + text(vars::get("w_g")) + ":"));
    label->clipSiblings = true;
    label->options = XBPSTATIC_TEXT_VCENTER | XBPSTATIC_TEXT_RIGHT;
    label->create();

    auto sum = editctl::XbpGet::make(da, Value(), pointValue({scaled(250, nV_), scaled(260, nV_)}),
                                     sizeValue({scaled(60, nV_), scaled(20, nV_)}),
                                     Value::array({Value::array({Value(XBP_PP_BGCLR), Value(-47)})}));
    sum->setBufferLength(6);
    sum->setEditable(false);
    sum->group = 2;
    sum->setSlot(Slot::SetInputFocus, start::hiliteBlock());
    sum->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
    sum->dataLink = makeBlock([](Args& a) -> Value {
        if (a.count() > 0 && !a[0].isNil()) {
            vars::assign("nVSum", Value(val(text(a[0]))));
            return a[0];
        }
        return Value(sumText(nVSum()));
    });
    sum->create();
    sum->SetData();
    sum->disable();
    vars::assign("oSle1", Value(ObjectPtr(sum)));
}

bool VersScreen::fieldIs(const XbpPtr& part, const std::string& upperName) const {
    return part && part->isDerivedFrom("XbpGet") && upper(trim(part->cargo)) == upperName;
}

void VersScreen::pressButton(int n) {
    if (masks::count(form_->DruckKnopf) < static_cast<size_t>(n)) return;
    if (XbpPtr b = partOf(form_->DruckKnopf.at(static_cast<size_t>(n)))) PostAppEvent(xbeP_Activate, {}, {}, b);
}

// Stores what the window shows and sums the paid amounts anew, so that a close decides on
// the amounts as typed.
bool VersScreen::sumAboveLimit() {
    dlg_->writeData();
    rdd::WorkArea& copy = rdd::workspace().area(kWorkCopyArea);
    const uint32_t rec = copy.recNo();
    copy.notifier().suspend();
    const double sum = paidSum(kWorkCopyArea);
    copy.goTo(rec);
    copy.notifier().resume();
    vars::assign("nVSum", Value(sum));
    showSum(vars::get("oSle1"), sum);
    if (sum <= kSumLimit) return false;
    showLimitMessage(vars::get("oVEDA"));
    return true;
}

bool VersScreen::onKey(int key, const XbpPtr& target) {
    const bool leaveKey =
        key == xbeK_ENTER || key == xbeK_TAB || key == xbeK_SH_TAB || key == xbeK_UP || key == xbeK_DOWN;
    const std::string paid = upper(trim(vars::get("b_b_g")));
    if (leaveKey && (fieldIs(target, "VERSKZ") || fieldIs(target, "NAME1") || fieldIs(target, paid))) {
        if (!masks::fieldChangedByUser(target)) return false;
        if (fieldIs(target, "VERSKZ")) pressButton(8);
        else if (fieldIs(target, "NAME1")) pressButton(9);
        else rdd::workspace().area(kWorkCopyArea).skip(0);
        return false;
    }
    if (key == xbeK_ENTER) {
        if (target) PostAppEvent(xbeP_Activate, {}, {}, target);
        // A push button runs once, through the activate event.
        return target && target->isDerivedFrom("XbpPushButton");
    }
    if (key == altKey('G')) {
        dlg_->writeData();
        // A row without insurer would print as an empty form.
        if (!hasAddressee(kWorkCopyArea)) MsgBox("In dieser Zeile steht kein Versicherer.", "Drucken");
        else Functions::call("BlattDRG", {Value("Bl_v"), Value(), vars::get("oVEDA")});
        return false;
    }
    if (key == xbeK_ESC) {
        const int answer = ConfirmBox(partOf(vars::get("oCB")), "Änderungen speichern?"_cp,
                                      "Programm VERSICHERUNG beenden.", XBPMB_YESNOCANCEL, XBPMB_QUESTION);
        if (answer == XBPMB_RET_YES) {
            if (sumAboveLimit()) return true;
            lFlucht_ = false;
            PostAppEvent(xbeP_Close);
        } else if (answer == XBPMB_RET_NO) {
            lFlucht_ = true;
            PostAppEvent(xbeP_Close);
        }
        return true;
    }
    if (key == xbeK_F10) {
        if (!sumAboveLimit()) pressButton(6);
        return false;
    }
    if (key == xbeK_F1) {
        F1(text(vars::get("cDatver")) + "f1_VE.dbf", Value("Bedienungshinweise"), vars::get("oVEDA"),
           scaled(680, nV_), scaled(460, nV_));
        if (target && !target->isDestroyed()) target->enable();
        return false;
    }
    return false;
}

void VersScreen::loop() {
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        // A wait for another workstation given up, or a row that cannot be written (the clerk
        // is told): the action is not done, the screen stays.
        const bool done = doneUnlessWriteFailed([&] { return start::doneUnlessWaitGivenUp([&] {
            bool keptBack = false;
            if (nEvent == xbeP_Close && !lFlucht_ && sumAboveLimit()) {
                nEvent = xbeP_None;
                keptBack = true;
            } else if (nEvent == xbeP_Keyboard) {
                keptBack = onKey(masks::intArg(mp1), target);
            }
            // A field left with the mouse (a click elsewhere, the wheel over the rows) stores
            // what was typed without a leave key: the rows and the sum are shown anew as after one.
            const bool leftChanged = nEvent == xbeP_KillInputFocus && masks::fieldChangedByUser(target);
            if (!keptBack && target && !target->isDestroyed()) {
                target->handleEvent(nEvent, mp1, mp2);
                if (form_ && leftChanged) form_->refreshView();
                if (form_ && isFormBrowse(form_->BrowseFeld, target)) rdd::workspace().area(kWorkCopyArea).skip(0);
            }
        }, dlg_); });
        if (!done) nEvent = xbeP_None;
    } while (nEvent != xbeP_Close);
}

void VersScreen::close() {
    if (form_) {
        rdd::workspace().area(kWorkCopyArea).notifier().remove(form_);
        form_->destroy();
        form_.reset();
    }
    if (dlg_) {
        dlg_->setModalState(XBP_DISP_MODELESS);
        dlg_->destroy();
        rdd::workspace().area(kWorkCopyArea).notifier().remove(dlg_);
        dlg_.reset();
    }
    controller_.reset();
}

}  // namespace

void showLimitMessage(const Value& oVEDA) {
    ModalFen(Value("Die Summe der Zahlbeträge ; ist über 9.999.999 EUR! ; Korrigieren Sie die ; falschen Beträge! ; Weiter?"_cp),
             Value("A C H T U N G !"), oVEDA);
}

bool runVersScreen(const std::string& cAuf, const Value& oDlg1, double nV) {
    return VersScreen(cAuf, oDlg1, nV).run();
}

}  // namespace zev::insurance

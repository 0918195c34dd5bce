#include "cases/case_window.h"

#include "cases/app_quit.h"
#include "cases/bestff.h"
#include "cases/navigation.h"
#include "cases/totals.h"
#include "editctl/xbpgetcontroller.h"
#include "masks/ovdialog.h"
#include "masks/value_util.h"
#include "platform/base/settings.h"
#include "platform/gra/printer.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/first_paint.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpclipboard.h"
#include "platform/xbp/xbpsle.h"
#include "start/modal_dialog.h"
#include "start/table_routines.h"
#include "start/wait_notice.h"

namespace zev {

using namespace zev::xbp;

namespace cases {

constexpr int kCases = 1;

void positionOnLastCase() {
    rdd::workspace().select(kCases);
    rdd::WorkArea& best = rdd::workspace().current();
    Value last = vars::get("cPubAuf");
    if (last.isChar() && !last.empty()) seekOrderNumber(best, last);
    else best.goTop();
}

namespace {

Value obj(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }
int scaled(double v, double nV) { return static_cast<int>(v * nV); }

// The variables the window declares for the button programs and helpers it calls.
void declareWindowVariables(PrivateFrame& f, double nV) {
    f.declare("nFontR", Value(macro::nationMsg(nV <= 1 ? 110 : 111)));
    f.declare("nXmod", Value(scaled(350, nV)));
    f.declare("nYmod", Value(scaled(250, nV)));
    f.declare("nXehe", Value(scaled(350, nV)));
    f.declare("nYehe", Value(scaled(350, nV)));
    for (const char* n : {"cVerst1", "cVerst2", "cVerst3"}) f.declare(n, Value(""));
    for (const char* n : {"cFeldC", "cFeldN", "cFeldD", "oCB", "oBEDA", "cFont", "oFont", "oSleSuch", "oBest"})
        f.declare(n);
    f.declare("aFeld", SatzGetBest());
    f.declare("oFocSle", obj(focusPart()));
    f.declare("nVers", Value(1));
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22, 23, 24, 25, 26, 27, 32, 33,
                  34, 35, 36, 37})
        f.declare("oXbp" + std::to_string(i));
}

void focusLastField() {
    if (XbpPtr f = partOf(vars::get("oFocSle")); f && !f->isDestroyed()) SetAppFocus(f);
}

class CaseWindowRun {
public:
    explicit CaseWindowRun(const std::string& title) : title_(title) {}
    ~CaseWindowRun() { tearDown(); }

    void run() {
        open();
        loop();
        finish();
    }

private:
    void open();
    void loop();
    // Answers true when the key is kept back from the focused control.
    bool hotKey(int key, const XbpPtr& target);
    void printCaseSheet();
    void recomputeTotals();
    void helpText();
    void invoices(bool kaldrex);
    void copyToClipboard();
    void finish();
    void tearDown();
    Value oBEDA() const { return obj(dlg_->drawingArea()); }

    std::string title_;
    PrivateFrame frame_;
    double nV_ = 1;
    XbpPtr focusBefore_;
    std::shared_ptr<masks::OVDialog> dlg_;
    BestFFPtr mask_;
    editctl::XbpGetControllerPtr controller_;
};

void CaseWindowRun::open() {
    focusBefore_ = focusPart();
    const XbpSize desk = desktopSize();
    nV_ = desk.w / 800.0;
    declareWindowVariables(frame_, nV_);
    positionOnLastCase();

    dlg_ = XbpPart::make<masks::OVDialog>();
    dlg_->init(obj(AppDesktop()), obj(appWindow()), pointValue({scaled(5, nV_), scaled(30, nV_)}),
               sizeValue({desk.w - scaled(10, nV_), desk.h - scaled(30, nV_)}), Value(), Value(false));
    dlg_->taskList = true;
    dlg_->title = Value(title_);
    dlg_->create();
    SetAppWindow(dlg_);
    vars::assign("oBestMaske", Value(ObjectPtr(dlg_)));

    Value da = oBEDA();
    vars::assign("oCB", da);
    vars::assign("oBEDA", da);
    dlg_->drawingArea()->cargo = Value(ObjectPtr(dlg_));
    dlg_->drawingArea()->setColorBG(Value(-255));

    masks::MaskArgs a;
    a.oParent = da;
    a.oOwner = Value(ObjectPtr(dlg_));
    a.aPos = pointValue({0, 0});
    a.ASize = sizeValue({desk.w - scaled(10, nV_), desk.h - 2 * scaled(30, nV_)});
    a.nBz = 25 * nV_;
    a.cFF = "s_best";
    a.nAnf = 0;
    a.nEnd = 499;
    a.nA = kCases;
    mask_ = BestFF::build(a);
    vars::assign("oBest", Value(ObjectPtr(mask_)));
    for (const Value& c : mask_->editControls.arr()->items) dlg_->addEditControl(c);

    rdd::WorkArea& best = rdd::workspace().area(kCases);
    if (XbpPtr nr = dlg_->childFromName(Value(best.fieldPos("AUFTRNR")))) nr->disable();

    dlg_->setModalState(XBP_DISP_APPMODAL);
    dlg_->show();
    // The first preview, which the clerk waits for, then finds the printing libraries loaded.
    // They are loaded once the window is drawn and on the screen, so that neither the window
    // nor the display's drawing of it shares the processor with them.
    afterFirstPaint(dlg_, [] { gra::PrinterSystem::loadAhead(); });
    SetAppFocus(dlg_);
    dlg_->aData1 = SatzGetBest();

    controller_ = editctl::XbpGetController::make(dlg_);
    controller_->create();
    controller_->read(5, false);
    dlg_->InitShortCuts(dlg_);
}

void CaseWindowRun::loop() {
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        // A wait for another workstation given up: the action is not done, the fields keep
        // what was typed.
        const bool done = start::doneUnlessWaitGivenUp([&] {
            bool keptBack = false;
            if (nEvent == xbeP_Close && mp1.isNil()) {
                const int answer = AppQuit(obj(dlg_));
                if (answer == XBPMB_RET_NO || answer == XBPMB_RET_CANCEL) {
                    nEvent = 0;
                    keptBack = true;
                }
            } else if (nEvent == xbeP_Keyboard) {
                keptBack = hotKey(masks::intArg(mp1), target);
            }
            if (!keptBack && target) target->handleEvent(nEvent, mp1, mp2);
        }, dlg_);
        if (!done) nEvent = 0;
    } while (nEvent != xbeP_Close);
}

bool CaseWindowRun::hotKey(int key, const XbpPtr& target) {
    Value search = vars::get("oSleSuch");
    if (key == xbeK_ENTER && search.isObject() && target && search.obj() == target) {
        rdd::WorkArea& best = rdd::workspace().area(kCases);
        if (XbpPtr name = dlg_->childFromName(Value(best.fieldPos("NAME")))) SetAppFocus(name);
        return true;
    }
    if (key != xbeK_ESC && key != xbeK_F10 && target && target->isDerivedFrom("XbpMLE")) {
        if (XbpPtr memo = partOf(mask_->MultiZeile.at(1))) memo->keyboard(key);
        return true;
    }
    if (key == xbeK_ESC || key == xbeK_F10) {
        const int answer = AppQuit(obj(dlg_));
        return answer == XBPMB_RET_NO || answer == XBPMB_RET_CANCEL;
    }
    if (key == altKey('D') || key == xbeK_CTRL_D) printCaseSheet();
    else if (key == xbeK_ALT_F12) recomputeTotals();
    else if (key == xbeK_F1) helpText();
    else if (key == altKey('X')) invoices(false);
    else if (key == altKey('Y') && macro::appName().starts_with("KALDREX.EXE")) invoices(true);
    else if (key == altKey('Z')) copyToClipboard();
    return false;
}

void CaseWindowRun::printCaseSheet() {
    Args args{Value("Bl_b"), Value(), oBEDA(), Value(), Value(), Value("P"), Value("O")};
    args.push(Value::ref(std::make_shared<Value>()));  // copies
    args.push(Value::ref(std::make_shared<Value>()));  // invoice number
    Functions::call("BlattDRG", args);
    focusLastField();
}

// The window's fields are stored first and read again afterwards, so that the recomputed
// totals of the case on screen show at once.
void CaseWindowRun::recomputeTotals() {
    dlg_->writeData();
    SummenSetzen();
    dlg_->readData();
}

void CaseWindowRun::helpText() {
    Value dir = vars::get("cDatver");
    Modaldialog((dir.isChar() ? dir.str() : std::string()) + "f1.dbf", Value("Bedienungshinweise"), oBEDA(),
                scaled(600, nV_), scaled(480, nV_));
    focusLastField();
}

void CaseWindowRun::invoices(bool kaldrex) {
    dlg_->writeData();
    const Value order(currentOrderText());
    if (kaldrex) {
        PrivateFrame f;
        f.declare("cAufH", order);
        macro::eval("Rech3EingabeH(cAufH, oBEDA, nFontR)");
    } else {
        Functions::call("Rech3Eingabe", {order, oBEDA(), vars::get("nFontR"), Value("BL_R")});
    }
    dlg_->readData();
}

void CaseWindowRun::copyToClipboard() {
    XbpClipboard clip;
    clip.open();
    clip.setBuffer(Value(clipboardText(mask_->editControls)));
    clip.close();
}

void CaseWindowRun::finish() {
    if (!dlg_->isDestroyed()) dlg_->writeData();
    BestGeaendert();
    const std::string order = currentOrderText();
    if (Functions::exists("__SETFUNCTION")) Functions::call("__SETFUNCTION", {Value(9), Value(order)});
    storeLastOrder();
    rdd::workspace().select(kCases);
    tearDown();
    rdd::WorkArea& best = rdd::workspace().area(kCases);
    if (best.used()) {
        best.commit();
        best.unlock();
    }
    if (focusBefore_ && !focusBefore_->isDestroyed()) SetAppFocus(focusBefore_);
    setDateFormat(settings().century ? "dd.mm.yyyy" : "dd.mm.yy");
    if (best.used()) best.setOrder(1);
}

// Makes the window modeless and destroys mask and window (also when the run ends by an
// exception, such as the end of the program).
void CaseWindowRun::tearDown() {
    if (mask_) {
        rdd::workspace().area(kCases).notifier().remove(mask_);
        mask_->destroy();
        mask_.reset();
    }
    if (dlg_) {
        dlg_->setModalState(XBP_DISP_MODELESS);
        dlg_->destroy();
        rdd::workspace().area(kCases).notifier().remove(dlg_);
        dlg_.reset();
    }
}

}  // namespace

std::string clipboardText(const Value& controls) {
    std::string text;
    if (!controls.isArray()) return text;
    for (const Value& c : controls.arr()->items) {
        std::string shown;
        if (auto sle = std::dynamic_pointer_cast<XbpSLE>(partOf(c))) shown = sle->editBuffer();
        else if (auto mle = std::dynamic_pointer_cast<XbpMLE>(partOf(c))) shown = mle->editBuffer();
        text += "\r\n" + masks::rtrim(shown);
    }
    return text;
}

}  // namespace cases

void CaseWindow(const std::string& cTitel) {
    cases::CaseWindowRun(cTitel).run();
}

}  // namespace zev

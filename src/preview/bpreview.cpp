#include "preview/bpreview.h"

#include "editctl/xbpget.h"
#include "editctl/xbpgetcontroller.h"
#include "editctl/xbpgetspinbutton.h"
#include "masks/ovdialog.h"
#include "masks/value_util.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbptabpage.h"
#include "preview/blattfa.h"
#include "preview/xbppreview.h"
#include "sheets/sheet_tables.h"

namespace zev::preview {

using namespace zev::xbp;
using masks::intArg;
using masks::textArg;

namespace {

// Key codes of the dialog's own key table.
enum : int {
    K_CTRL_PAD_PLUS = 589931,
    K_CTRL_PAD_MINUS = 589933,
    K_STAR = 42,
    K_UNDERSCORE = 95,
};

struct Dialog {
    Value aBlattG;
    std::shared_ptr<masks::OVDialog> window;
    XbpPreviewPtr control;
    BlattFAPtr editor;
    std::shared_ptr<editctl::XbpGetSpinbutton> spin;
    std::shared_ptr<XbpPushButton> endPrint;
    std::shared_ptr<XbpTabPage> pageParam, pageData, pageParam2;
    editctl::XbpGetControllerPtr controller;
    // When the window comes back to the front after a question box, the focus controller
    // hands the focus back to its last field; a focus asked for while the box was open is
    // given again once the controller is done.
    XbpPtr focusOnReturn;
    bool returned = false;
    void giveFocusOnReturn(int nEvent, const XbpPtr& target) {
        if (!focusOnReturn) return;
        if (nEvent == xbeP_SetDisplayFocus && target == window) returned = true;
        if (!returned || !controller || controller->exitState() == editctl::XBP_EXITSTATE_BACK_TO_LAST) return;
        SetAppFocus(focusOnReturn);
        focusOnReturn.reset();
    }

    void endWithoutPrint() {
        if (aBlattG.isArray()) aBlattG.arr()->items.clear();
        PostAppEvent(xbeP_Close, {}, {}, window);
    }
    void endWithPrint() {
        SetAppFocus(endPrint);
        PostAppEvent(xbeP_Activate, {}, {}, endPrint);
    }
    void activateTab(const std::shared_ptr<XbpTabPage>& page) { PostAppEvent(xbeP_TabActivate, {}, {}, page); }
    XbpPtr firstEditorField() const {
        return editor && editor->SingleZeile.size() > 0 ? partOf(editor->SingleZeile.at(1)) : nullptr;
    }
    // Answers whether the key is consumed.
    bool handleKey(int key);
    bool endQuestion();
};

bool isEntryField(const XbpPtr& p) { return p && p->isDerivedFrom("XbpSLE"); }

bool Dialog::handleKey(int key) {
    const bool lVor = previewOn();
    auto scroll = [&](const std::shared_ptr<XbpScrollBar>& bar, int cmd) {
        if (bar) PostAppEvent(xbeP_Scroll, Value::array({Value(1), Value(cmd)}), Value(true), bar);
    };
    auto press = [](const std::shared_ptr<XbpPushButton>& b) {
        if (b) PostAppEvent(xbeP_Activate, {}, {}, b);
    };
    // "*" and "_" are typed characters while an entry field has the focus.
    const bool charZoom = lVor && !isEntryField(focusPart());
    switch (key) {
    case xbeK_SH_RIGHT: if (!lVor) return false; scroll(control->hScroll(), XBPSB_NEXTPOS); return true;
    case xbeK_SH_LEFT: if (!lVor) return false; scroll(control->hScroll(), XBPSB_PREVPOS); return true;
    case xbeK_SH_DOWN: if (!lVor) return false; scroll(control->vScroll(), XBPSB_NEXTPOS); return true;
    case xbeK_SH_UP: if (!lVor) return false; scroll(control->vScroll(), XBPSB_PREVPOS); return true;
    case K_CTRL_PAD_PLUS: press(control->oZoomG); return true;
    case K_CTRL_PAD_MINUS: press(control->oZoomK); return true;
    case K_STAR: if (!charZoom) return false; press(control->oZoomG); return true;
    case K_UNDERSCORE: if (!charZoom) return false; press(control->oZoomK); return true;
    case xbeK_SH_PGUP: if (!lVor) return false; press(control->oPrevPage); return true;
    case xbeK_SH_PGDN: if (!lVor) return false; press(control->oNextPage); return true;
    case xbeK_PGUP:
        if (!pageParam->minimized()) activateTab(pageParam2);
        else if (!pageData->minimized()) {
            activateTab(pageParam);
            if (XbpPtr f = firstEditorField()) SetAppFocus(f);
        } else if (!pageParam2->minimized()) activateTab(pageData);
        return false;
    case xbeK_PGDN:
        if (!pageParam->minimized()) activateTab(pageData);
        else if (!pageData->minimized()) return endQuestion();
        else if (!pageParam2->minimized()) activateTab(pageParam);
        return false;
    case xbeK_F10: endWithPrint(); return false;
    case xbeK_ESC: endWithoutPrint(); return false;
    default: return false;
    }
}

bool Dialog::endQuestion() {
    const int answer = ConfirmBox(partOf(vars::get("oCB")), "Mit Druck? J/N", "Beenden:", XBPMB_YESNOCANCEL,
                                  XBPMB_QUESTION);
    switch (answer) {
    case XBPMB_RET_YES: endWithPrint(); return false;
    case XBPMB_RET_NO: endWithoutPrint(); return false;
    default:
        SetAppFocus(pageData);
        focusOnReturn = pageData;
        returned = false;
        return true;
    }
}

std::shared_ptr<XbpPushButton> makeButton(const std::shared_ptr<masks::OVDialog>& window, const char* caption,
                                          double x, double y, double w, double h, NativeFn action) {
    auto b = XbpPart::make<XbpPushButton>();
    b->init(Value(ObjectPtr(window->drawingArea())), Value(), pointValue({int(x), int(y)}),
            sizeValue({int(w), int(h)}));
    b->setCaption(Value(caption));
    b->setSlot(Slot::Activate, makeBlock(std::move(action)));
    b->create();
    window->addEditControl(Value(ObjectPtr(b)));
    return b;
}

// The copies row of the parameter rows ("cAnz"), NIL when there is none.
Value copiesRow(const Value& aParam) {
    if (!aParam.isArray()) return {};
    for (const Value& row : aParam.arr()->items)
        if (masks::rtrim(textArg(row.at(C_FELD + 1))) == "cAnz") return row;
    return {};
}

// The editor field that shows the copies count, nullptr when there is none.
XbpPtr copiesField(const BlattFAPtr& editor) {
    if (!editor) return nullptr;
    for (const Value& f : editor->SingleZeile.arr()->items)
        if (XbpPtr p = partOf(f); p && textArg(p->cargo).starts_with("cAnz")) return p;
    return nullptr;
}

// Takes the spin button's value through its data link and shows it in the copies field.
void takeSpinValue(const std::shared_ptr<editctl::XbpGetSpinbutton>& spin, const BlattFAPtr& editor) {
    spin->getData();
    if (XbpPtr f = copiesField(editor))
        if (auto get = std::dynamic_pointer_cast<editctl::XbpGet>(f))
            get->SetData(Value(strN(masks::numArg(vars::get("nAnz")), 1, 0)));
}

Value makeSpinLink(const Value& aParam) {
    return makeBlock([aParam](Args& a) {
        if (!a.passed(0) || a[0].isNil()) return vars::get("nAnz");
        const Value n = a[0];
        vars::assign("nAnz", n);
        const std::string text = strN(masks::numArg(n), 1, 0);
        // The print job reads the copies from cAnz: the count shown is the count printed.
        vars::assign("cAnz", Value(text));
        Value row = copiesRow(aParam);
        if (row.isArray()) row.arr()->items[C_TEXT] = Value(text);
        return n;
    });
}

Value renderBlock() {
    return makeBlock([](Args& a) {
        Args call{a[0], a[3], a[4], a[5], a[6]};
        return Functions::call("Vorschau_Ausgabe", call);
    });
}

// The read starts in the editor's first entry field. The controller also lists the push
// buttons (they carry a data link here), so its position is looked up rather than taken as
// the second edit control.
int firstFieldPos(const editctl::XbpGetController& c, const Dialog& d) {
    const XbpPtr first = d.firstEditorField();
    const auto list = c.getList();
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k] == first) return static_cast<int>(k + 1);
    return 2;
}

void runLoop(Dialog& d) {
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_Keyboard) d.focusOnReturn.reset();
        if (nEvent == xbeP_Keyboard && d.handleKey(intArg(mp1))) continue;
        if (target) target->handleEvent(nEvent, mp1, mp2);
        d.giveFocusOnReturn(nEvent, target);
    } while (nEvent != xbeP_Close);
}

}  // namespace

Value defaultParamRow() {
    return Value::array({Value("P"), Value("t"), Value("Anzahl Drucke:"), Value("1"), Value(0), Value(""),
                         Value("cAnz"), Value(0), Value(1), Value(0)});
}

void BPreview(const Value& aBlattG, const Value& oDlg1, const Value& cCP, const Value& aSchrift,
              const Value& aParamG) {
    const XbpSize desk = desktopSize();
    const double u = desk.w / 800.0;
    const double rowHeight = 20 * u;
    PrivateFrame frame;
    frame.declare("oFocSle");
    VarCell oSpin = frame.declare("oSpin");
    const Value aParam = aParamG.isArray() && aParamG.size() > 0 ? aParamG : Value::array({defaultParamRow()});
    const bool lVor = previewOn();
    const Value lVorH = vars::get("lVorH");

    Dialog d;
    d.aBlattG = aBlattG;
    XbpPtr caller = partOf(oDlg1);
    d.window = XbpPart::make<masks::OVDialog>();
    d.window->init(Value(ObjectPtr(AppDesktop())), caller ? caller->cargo : Value(),
                   pointValue({10, int(30 * u)}), sizeValue({int(desk.w - 30 * u), int(desk.h - 30 * u)}), Value(),
                   Value(false));
    d.window->border = 9;
    d.window->title = Value("Vorschau-Dialog");
    d.window->minButton = false;
    d.window->maxButton = false;
    d.window->taskList = true;
    d.window->create();
    auto area = d.window->drawingArea();
    const Value areaValue = Value(ObjectPtr(area));
    area->cargo = Value(ObjectPtr(d.window));
    area->setFontCompoundName(Value("8.Helv"));
    const double W = area->currentSize().w, H = area->currentSize().h;

    struct Cleanup {
        Dialog& d;
        ~Cleanup() {
            d.window->setModalState(XBP_DISP_MODELESS);
            if (d.control) d.control->destroy();
            d.window->destroy();
            if (rdd::workspace().area(sheets::kSheetArea).used()) rdd::workspace().area(sheets::kSheetArea).goTop();
        }
    } cleanup{d};

    d.control = XbpPart::make<XbpPreview>();
    d.control->init(areaValue, Value(), pointValue({0, 0}), sizeValue({int(W / 2), int(H)}));
    d.control->aBlatt = aBlattG;
    d.control->aParam = aParam;
    d.control->cCP = cCP;
    d.control->aSchrift = aSchrift;
    if (lVor) d.control->drawBlock = renderBlock();
    d.control->create();

    d.spin = editctl::XbpGetSpinbutton::make(areaValue, Value(), pointValue({int(0.75 * H - 10 * u), int(H - 30 * u)}),
                                             sizeValue({int(30 * u), int(20 * u)}));
    d.spin->create();
    d.spin->setNumLimits(0, 5);
    d.spin->dataLink = makeSpinLink(aParam);
    *oSpin = Value(ObjectPtr(d.spin));
    {
        Dialog* dp = &d;
        auto take = makeBlock([dp](Args&) {
            takeSpinValue(dp->spin, dp->editor);
            return Value();
        });
        d.spin->setSlot(Slot::EndSpin, take);
        // A typed count counts when the spin button is left.
        d.spin->setSlot(Slot::KillInputFocus, take);
    }
    d.window->addEditControl(Value(ObjectPtr(d.spin)));

    const double row = H - 30 * u;
    auto backToField = [] {
        if (XbpPtr f = partOf(vars::get("oFocSle")); f && !f->isDestroyed()) SetAppFocus(f);
    };
    if (lVorH.isLogical() && lVorH.l()) {
        XbpPreviewPtr c = d.control;
        makeButton(d.window, "~Druck 1Seite", 0.75 * H + 40 * u, row, 60 * u, 20 * u, [c, backToField](Args&) {
            c->print(Value(c->pageNo()));
            backToField();
            return Value();
        });
        makeButton(d.window, "Druck ~Alles", 0.75 * H + 120 * u, row, 60 * u, 20 * u, [c, backToField](Args&) {
            c->print();
            backToField();
            return Value();
        });
    }
    {
        Dialog* dp = &d;
        makeButton(d.window, "Ende/~oDr", 0.75 * H + 200 * u, row, 60 * u, 20 * u, [dp](Args&) {
            dp->endWithoutPrint();
            return Value();
        });
        auto win = d.window;
        d.endPrint = makeButton(d.window, "Ende+Druc~k", 0.75 * H + 280 * u, row, 60 * u, 20 * u, [win](Args&) {
            PostAppEvent(xbeP_Close, {}, {}, win);
            return Value();
        });
    }
    area->cargo = Value(ObjectPtr(d.window));

    d.editor = BlattFA::make();
    const Value owner = Value(ObjectPtr(d.window));
    const Value pos = pointValue({int(W / 2), 0});
    const Value size = sizeValue({int(0.49 * W), int(H - 40 * u)});
    d.editor->INIT(areaValue, owner, pos, size, Value(), Value(), Value(rowHeight), aBlattG, aParam);
    d.control->oParameter = d.editor;
    d.editor->Vorschau = Value(ObjectPtr(d.control));
    d.editor->CREATE(areaValue, owner, pos, size, Value(), Value(), Value(rowHeight));
    for (const Value& c : d.editor->editControls.arr()->items) d.window->addEditControl(c);
    // A tab activation puts the focus on a page's first label (or the page): keys typed
    // there still reach the window's shortcuts.
    for (const Value& label : d.editor->TextZeile.arr()->items) d.window->addKeyControl(label);
    for (size_t k = 2; k <= d.editor->BEArea.size(); ++k) d.window->addKeyControl(d.editor->BEArea.at(k));
    d.pageParam = std::static_pointer_cast<XbpTabPage>(partOf(d.editor->BEArea.at(2)));
    d.pageData = std::static_pointer_cast<XbpTabPage>(partOf(d.editor->BEArea.at(3)));
    d.pageParam2 = std::static_pointer_cast<XbpTabPage>(partOf(d.editor->BEArea.at(4)));

    d.control->aBlatt = d.editor->aBlatt;
    d.control->aParam = d.editor->aParam;
    if (lVor) d.control->UPDATE();

    SetAppFocus(d.window);
    d.window->setModalState(XBP_DISP_APPMODAL);
    d.window->show();
    d.controller = editctl::XbpGetController::make(d.window);
    d.controller->create();
    d.controller->read(firstFieldPos(*d.controller, d), false);
    d.window->InitShortCuts(d.window);
    runLoop(d);
}

}  // namespace zev::preview

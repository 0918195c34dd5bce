// The invoice editor's window and its event loop with the keys of the grid's cells.
#include "editctl/xbpget.h"
#include "editctl/xbpgetcolumn.h"
#include "invoicing/article_picker.h"
#include "invoicing/common.h"
#include "invoicing/grid.h"
#include "invoicing/invoice_editor.h"
#include "invoicing/line_rewrite.h"
#include "invoicing/running_sums.h"
#include "platform/base/settings.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpstatic.h"
#include "start/focus_hilite.h"
#include "start/modal_dialog.h"
#include "start/modal_fen.h"

namespace zev::invoicing {

using namespace zev::xbp;

namespace {

void makeLabel(const XbpPtr& parent, double nV, int x, const char* text) {
    auto s = XbpPart::make<XbpStatic>();
    s->init(obj(parent), Value(), pointValue({scaled(x, nV), scaled(440, nV)}), sizeValue({scaled(70, nV), scaled(25, nV)}));
    s->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    s->setCaption(Value(text));
    s->create();
}

}  // namespace

Value InvoiceEditor::drawingArea() const { return grid_.drawingArea(); }

std::string InvoiceEditor::title() const {
    rdd::WorkArea& best = area(kCases);
    auto t = [&](const char* f) { return alltrim(fieldText(best, f)); };
    if (upperText(cDruck_) == "BL_R")
        return "Rechnung zu Auftrag " + cAuf_ + " / Verstorbener: " + t("name") + ", " + t("vorname") +
               " / Auftraggeber: " + t("ansp_name") + ", " + t("ansp_vname");
    return "Angebot zu Vorvertrag " + cAuf_ + " / Kunde: " + t("name") + ", " + t("vorname");
}

void InvoiceEditor::buildWindow() {
    grid_.build(title(), oDlg1_, nV_, upperText(cDruck_).starts_with("BL_V") ? 5 : 7);
    buildFields();
    grid_.show();
}

void InvoiceEditor::buildFields() {
    const XbpPtr da = grid_.dialog()->drawingArea();
    selector_ = grid_.entryField(5, 20, 1, makeBlock([this](Args& a) {
        if (a.count() > 0 && a[0].isChar()) cNt_ = upperText(a[0].str());
        return Value(cNt_);
    }));
    vars::assign("oSleR", obj(selector_));
    std::static_pointer_cast<editctl::XbpGet>(selector_)->setData(Value(cNt_));
    struct Sum {
        const char* label;
        int x;
        const char* sum;
        const char* field;
    };
    for (const Sum& s : {Sum{"Summe-0:", 20, "nSumme0", "oSle0"}, Sum{"Summe-E:", 150, "nSumme1", "oSle1"},
                         Sum{"Summe-F:", 280, "nSumme2", "oSle2"}, Sum{"Summe-N:", 410, "nSumme3", "oSle3"},
                         Sum{"Gesamt :", 550, "nSumme", "oSle"}}) {
        makeLabel(da, nV_, s.x, s.label);
        const std::string sumName = s.sum;
        auto f = grid_.entryField(s.x + 70, 65, 8, makeBlock([sumName](Args&) {
            return Value(sumText(varNum(sumName.c_str())));
        }));
        f->setEditable(false);
        vars::assign(s.field, obj(f));
    }
    showAllSums();
    auto b = XbpPart::make<XbpPushButton>();
    b->init(obj(da), Value(), pointValue({scaled(700, nV_), scaled(440, nV_)}), sizeValue({scaled(50, nV_), scaled(25, nV_)}));
    b->setCaption(Value("~Druck"));
    b->setSlot(Slot::Activate, makeBlock([this](Args&) {
        print(true);
        return Value();
    }));
    b->create();
    printButton_ = b;
    vars::assign("oPbDruck", obj(b));
}

void InvoiceEditor::loop() {
    grid_.run([this](int key, const XbpPtr& target) { return onKey(key, target); },
              [this] {
                  if (lFlucht_) return true;
                  finishCell();
                  return mayClose();
              });
}

// A cell being edited is ended as Enter ends it, its column's rule included, before the lines
// are saved or printed: what was typed is what is stored and printed.
void InvoiceEditor::finishCell() {
    grid_.finishCell([this](int key, const XbpPtr& editor) { cellKey(key, editor); });
}

// The limit check and the lines that would not reach the stored invoice; shows why a save
// is refused.
bool InvoiceEditor::mayClose() {
    const std::string text = saveRefusalText(textValue(cAuf_));
    if (text.empty()) return true;
    ModalFen(Value(text), Value("A C H T U N G !"), drawingArea());
    return false;
}

bool InvoiceEditor::onKey(int key, const XbpPtr& target) {
    if (grid_.refusedSelectorKey(key, target, selector_)) return true;
    if (grid_.lineKey(key, target)) {
        // the line is inserted or removed
    } else if (key == xbeK_ESC && !std::dynamic_pointer_cast<XbpSLE>(target)) {
        askLeave();
    } else if (key == altKey('D') || key == xbeK_CTRL_D || key == altKey('G')) {
        print(false);
    } else if (key == xbeK_F1) {
        grid_.help();
    } else if (key == xbeK_F10) {
        finishCell();
        if (!mayClose()) return true;
        lFlucht_ = false;
        PostAppEvent(xbeP_Close, {}, {}, grid_.dialog());
    } else {
        cellKey(key, target);
    }
    return false;
}

// The keys of a cell being edited: article lookup, text search, the description and amount
// rules, series steps.
void InvoiceEditor::cellKey(int key, const XbpPtr& target) {
    const int col = grid_.editingColumn(target);
    const bool finishing = key == xbeK_ENTER || key == xbeK_TAB || key == xbeK_SH_TAB;
    if (col == 1 && (key == xbeK_F4 || finishing)) {
        const std::string typed = padR(typedText(target), 6);
        if (key == xbeK_F4 || (!rtrim(typed).empty() && typed != fieldText(area(kInvoiceCopy), "zugr_z_st") &&
                               textValue(typed) > 3))
            grid_.articleLookup(target, cAuf_, key == xbeK_F4);  // F4 always opens the pick list
    } else if (col == 2 && key == xbeK_F4) {
        grid_.textSearch(target, cAuf_);
    } else if (col == 2 && finishing) {
        descriptionRule(target);
    } else if (col == 3 && (key == xbeK_F4 || finishing)) {
        amountRule(target);
    } else if (col > 0 && (key == xbeK_F5 || key == xbeK_F6)) {
        grid_.seriesStep(key == xbeK_F6, target, cAuf_);
    }
}

void InvoiceEditor::askLeave() {
    const int answer = ConfirmBox(nullptr, "Änderungen speichern?"_cp, "Programm RECHNUNG beenden.", XBPMB_YESNOCANCEL,
                                  XBPMB_QUESTION);
    if (answer == XBPMB_RET_YES) {
        if (!mayClose()) return;
        lFlucht_ = false;
        PostAppEvent(xbeP_Close, {}, {}, grid_.dialog());
    } else if (answer == XBPMB_RET_NO) {
        lFlucht_ = true;
        PostAppEvent(xbeP_Close, {}, {}, grid_.dialog());
    } else {
        SetAppFocus(grid_.browse());
    }
}

void InvoiceEditor::print(bool button) {
    finishCell();
    const char* fn = button && isVariant("WARBEX.EXE") ? "BlattDR_" : "BlattDRG";
    Args args{Value(cDruck_), Value(), drawingArea(), Value(), Value(), Value("P"), Value("O"), Value::ref(nAnz_),
              Value::ref(nt_)};
    *nGS_ = Functions::call(fn, args);
    SetAppFocus(button ? grid_.browse() : printButton_);
}

void InvoiceEditor::descriptionRule(const XbpPtr& editor) {
    if (!grid_.takeDescription(editor)) return;
    rdd::WorkArea& copy = area(kInvoiceCopy);
    copy.notifier().suspend();
    R3TSummenVor(kInvoiceCopy);
    LineKind k = grid_.typedKind(std::static_pointer_cast<XbpSLE>(selector_)->editBuffer());
    k.order = textValue(cAuf_);
    grid_.setKind(k);
    grid_.refresh();
    R3TSummenNach(kInvoiceCopy);
    copy.notifier().resume();
}

void InvoiceEditor::amountRule(const XbpPtr& editor) {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    const double typed = typedNumber(editor);
    if (cents(typed) == cents(lineAmount(copy)) || rtrim(fieldText(copy, varText("bezeichZ1"))).empty()) return;
    R3TSummenVor(kInvoiceCopy);
    setLineAmount(copy, typed);
    R3TSummenNach(kInvoiceCopy);
}

}  // namespace zev::invoicing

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

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::shared_ptr<editctl::XbpGet> makeField(const XbpPtr& parent, double nV, int x, int w, int length,
                                           const Value& link) {
    auto f = editctl::XbpGet::make();
    Value pp = Value::array({Value::array({Value(XBP_PP_BGCLR), Value(-47)})});
    f->init(obj(parent), Value(), pointValue({scaled(x, nV), scaled(440, nV)}), sizeValue({scaled(w, nV), scaled(25, nV)}),
            pp);
    f->dataLink = link;
    f->setBufferLength(length);
    f->setSlot(Slot::SetInputFocus, start::hiliteBlock());
    f->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
    f->create();
    f->setBufferLength(length);
    return f;
}

void makeLabel(const XbpPtr& parent, double nV, int x, const char* text) {
    auto s = XbpPart::make<XbpStatic>();
    s->init(obj(parent), Value(), pointValue({scaled(x, nV), scaled(440, nV)}), sizeValue({scaled(70, nV), scaled(25, nV)}));
    s->options = XBPSTATIC_TEXT_RIGHT | XBPSTATIC_TEXT_VCENTER;
    s->setCaption(Value(text));
    s->create();
}

// The text a cell editor holds.
std::string typedText(const XbpPtr& editor) {
    auto get = std::dynamic_pointer_cast<editctl::XbpGet>(editor);
    if (!get) return {};
    if (get->value.isChar()) return get->value.str();
    return get->editBuffer();
}

double typedNumber(const XbpPtr& editor) {
    auto get = std::dynamic_pointer_cast<editctl::XbpGet>(editor);
    if (!get) return 0;
    if (get->value.isNum()) return get->value.n();
    return textValue(get->editBuffer());
}

void showInEditor(const XbpPtr& editor, const Value& v) {
    if (auto get = std::dynamic_pointer_cast<editctl::XbpGet>(editor)) {
        get->setData(v);
        get->changed = false;
    }
}

}  // namespace

Value InvoiceEditor::drawingArea() const { return obj(dlg_->drawingArea()); }

std::string InvoiceEditor::title() const {
    rdd::WorkArea& best = area(kCases);
    auto t = [&](const char* f) { return alltrim(fieldText(best, f)); };
    if (upper(cDruck_) == "BL_R")
        return "Rechnung zu Auftrag " + cAuf_ + " / Verstorbener: " + t("name") + ", " + t("vorname") +
               " / Auftraggeber: " + t("ansp_name") + ", " + t("ansp_vname");
    return "Angebot zu Vorvertrag " + cAuf_ + " / Kunde: " + t("name") + ", " + t("vorname");
}

void InvoiceEditor::buildWindow() {
    dlg_ = GuiStdDialog(title(), oDlg1_, nV_, nFontR_, browseRef_);
    dlg_->drawingArea()->setColorBG(Value(upper(cDruck_).starts_with("BL_V") ? 5 : 7));
    selectArea(kInvoiceCopy);
    browse_ = GuiBrowseDB(dlg_->drawingArea(), nV_);
    *browseRef_ = obj(browse_);
    browse_->softTrack = false;
    AddColumns(browse_);
    dlg_->drawingArea()->setSlot(Slot::Resize, makeBlock([this](Args& a) {
        const auto& kids = dlg_->drawingArea()->childList();
        if (!kids.empty()) kids.front()->setSize(sizeOf(a[1]));
        return Value();
    }));
    browse_->setSlot(Slot::Keyboard, makeBlock([this](Args& a) {
        auto col = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos()));
        if (col) col->keyBoard(a[0].isNum() ? static_cast<int>(a[0].n()) : 0);
        return Value();
    }));
    buildFields();
    dlg_->setModalState(XBP_DISP_APPMODAL);
    dlg_->show();
    browse_->show();
    SetAppFocus(browse_);
}

void InvoiceEditor::buildFields() {
    const XbpPtr da = dlg_->drawingArea();
    selector_ = makeField(da, nV_, 5, 20, 1, makeBlock([this](Args& a) {
                              if (a.count() > 0 && a[0].isChar()) cNt_ = upper(a[0].str());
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
        auto f = makeField(da, nV_, s.x + 70, 65, 8, makeBlock([sumName](Args&) {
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
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_Close && !lFlucht_ && !mayClose()) {
            nEvent = 0;
            continue;
        }
        if (nEvent == xbeP_Keyboard && onKey(mp1.isNum() ? static_cast<int>(mp1.n()) : 0, target)) continue;
        if (target) target->handleEvent(nEvent, mp1, mp2);
    } while (nEvent != xbeP_Close);
}

// The limit check and the lines that would not reach the stored invoice; shows why a save
// is refused.
bool InvoiceEditor::mayClose() {
    const std::string text = saveRefusalText(textValue(cAuf_));
    if (text.empty()) return true;
    ModalFen(Value(text), Value("A C H T U N G !"), drawingArea());
    return false;
}

int InvoiceEditor::editingColumn(const XbpPtr& target) const {
    if (!target || !browse_) return 0;
    auto col = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos()));
    return col && col->xbpGet() && col->xbpGet() == target ? browse_->colPos() : 0;
}

bool InvoiceEditor::onKey(int key, const XbpPtr& target) {
    const bool onGrid = target && target == browse_;
    const int col = editingColumn(target);
    const bool finishing = key == xbeK_ENTER || key == xbeK_TAB || key == xbeK_SH_TAB;
    if (target && target == selector_ && key >= 32 && key < 256 && std::string("Rr0123 ").find(static_cast<char>(key)) == std::string::npos) {
        refuseTone();
        return true;
    }
    if ((key == xbeK_CTRL_INS || key == altKey('E') || key == xbeK_CTRL_DEL) && onGrid) {
        selectArea(kInvoiceCopy);
        R3TSatzEinfg(key == xbeK_CTRL_DEL);
        refreshGrid();
    } else if (key == xbeK_ESC && !std::dynamic_pointer_cast<XbpSLE>(target)) {
        askLeave();
    } else if (key == altKey('D') || key == xbeK_CTRL_D || key == altKey('G')) {
        print(false);
    } else if (key == xbeK_F1) {
        Modaldialog(varText("cDatver") + "f1_r3.dbf", Value("Bedienungshinweise"), drawingArea(), scaled(680, nV_),
                    scaled(460, nV_));
    } else if (key == xbeK_F10) {
        if (!mayClose()) return true;
        lFlucht_ = false;
        PostAppEvent(xbeP_Close, {}, {}, dlg_);
    } else if (col == 1 && (key == xbeK_F4 || finishing)) {
        const std::string typed = padR(typedText(target), 6);
        if (key == xbeK_F4 || (!rtrim(typed).empty() && typed != fieldText(area(kInvoiceCopy), "zugr_z_st") &&
                               textValue(typed) > 3))
            articleLookup(target);
    } else if (col == 2 && key == xbeK_F4) {
        textSearch(target);
    } else if (col == 2 && finishing) {
        descriptionRule(target);
    } else if (col == 3 && (key == xbeK_F4 || finishing)) {
        amountRule(target);
    } else if (col > 0 && (key == xbeK_F5 || key == xbeK_F6)) {
        seriesStep(key == xbeK_F6, target);
    }
    return false;
}

void InvoiceEditor::askLeave() {
    const int answer = ConfirmBox(nullptr, "Änderungen speichern?"_cp, "Programm RECHNUNG beenden.", XBPMB_YESNOCANCEL,
                                  XBPMB_QUESTION);
    if (answer == XBPMB_RET_YES) {
        if (!mayClose()) return;
        lFlucht_ = false;
        PostAppEvent(xbeP_Close, {}, {}, dlg_);
    } else if (answer == XBPMB_RET_NO) {
        lFlucht_ = true;
        PostAppEvent(xbeP_Close, {}, {}, dlg_);
    } else {
        SetAppFocus(browse_);
    }
}

void InvoiceEditor::print(bool button) {
    const char* fn = button && isVariant("WARBEX.EXE") ? "BlattDR_" : "BlattDRG";
    Args args{Value(cDruck_), Value(), drawingArea(), Value(), Value(), Value("P"), Value("O"), Value::ref(nAnz_),
              Value::ref(nt_)};
    *nGS_ = Functions::call(fn, args);
    SetAppFocus(button ? browse_ : printButton_);
}

void InvoiceEditor::refreshGrid() {
    browse_->refreshAll();
    browse_->forceStable();
}

void InvoiceEditor::articleLookup(const XbpPtr& editor) {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    copy.notifier().suspend();
    selectArea(kInvoiceCopy);
    cArt_ = padR(typedText(editor), 6);
    if (area(kArticles).seek(Value(cArt_), false)) {
        RZeileSpeichern(cAuf_);
    } else {
        settings().softSeek = true;
        RechBSuch(cAuf_, cArt_, drawingArea(), nFontR_, Value(3), Value(kInvoiceCopy));
        settings().softSeek = false;
    }
    showInEditor(editor, field(copy, "zugr_z_st"));
    refreshGrid();
    copy.notifier().resume();
}

void InvoiceEditor::textSearch(const XbpPtr& editor) {
    selectArea(kInvoiceCopy);
    const std::string cBez = alltrim(typedText(editor));
    settings().softSeek = true;
    RechBSuch(cAuf_, cArt_, drawingArea(), nFontR_, Value(13), Value(kInvoiceCopy), cBez);
    settings().softSeek = false;
    showInEditor(editor, field(area(kInvoiceCopy), varText("bezeichZ1")));
    refreshGrid();
}

void InvoiceEditor::descriptionRule(const XbpPtr& editor) {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    const std::string descField = varText("bezeichZ1");
    const std::string typed = typedText(editor);
    if (rtrim(typed) == rtrim(fieldText(copy, descField)) && !alltrim(fieldText(copy, "kennz")).empty()) return;
    setField(copy, descField, Value(typed));
    copy.notifier().suspend();
    R3TSummenVor(kInvoiceCopy);
    std::string kind = fieldText(copy, "kennz"), invoice = fieldText(copy, "rn");
    const double article = textValue(fieldText(copy, "zugr_z_st"));
    if (article == 0) {
        const uint32_t rec = copy.recNo();
        if (rec > 1) {
            copy.goTo(rec - 1);
            kind = fieldText(copy, "kennz");
            invoice = fieldText(copy, "rn");
            copy.goTo(rec);
        }
    } else if (article < 3) {
        kind = strNum(article, 1, 0);
        const std::string sel = std::static_pointer_cast<XbpSLE>(selector_)->editBuffer();
        invoice = upper(sel) == "R" ? " " : sel;
    }
    setField(copy, "auftrnr", Value(textValue(cAuf_)));
    setField(copy, "kennz", Value(kind));
    setField(copy, "rn", Value(invoice));
    refreshGrid();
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

void InvoiceEditor::seriesStep(bool forward, const XbpPtr& editor) {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    copy.notifier().suspend();
    rdd::WorkArea& serie = area(kSeries);
    if (serie.used()) {
        if (forward && !serie.eof()) serie.skip(1);
        if (!forward && !serie.bof()) serie.skip(-1);
    }
    cArt_ = serie.used() && !serie.eof() ? fieldText(serie, "art") : std::string();
    selectArea(kInvoiceCopy);
    RechBSuch(cAuf_, cArt_, drawingArea(), nFontR_, Value(), Value(kInvoiceCopy));
    // The cell editor shows the line as it now stands, so leaving it writes nothing over it.
    if (auto c = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos())))
        showInEditor(editor, evalBlock(c->dataLink));
    refreshGrid();
    copy.notifier().resume();
    browse_->down();
    refreshGrid();
}

}  // namespace zev::invoicing

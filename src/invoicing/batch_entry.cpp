// The batch entry window, its keys and its end.
#include <ctime>

#include "editctl/xbpget.h"
#include "editctl/xbpgetcolumn.h"
#include "invoicing/article_picker.h"
#include "invoicing/batch_entry.h"
#include "invoicing/common.h"
#include "invoicing/grid.h"
#include "invoicing/invoice_editor.h"
#include "invoicing/line_rewrite.h"
#include "platform/base/settings.h"
#include "platform/macro/stdlib.h"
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
#include "start/table_routines.h"

namespace zev::invoicing {

using namespace zev::xbp;

std::string createBatchCopyName(long secondsSinceMidnight) {
    const std::string base = "auf5" + std::to_string(secondsSinceMidnight / 10);
    std::string name = base;
    for (char suffix = 'a'; !createExclusively(name + ".dbf") && suffix <= 'z'; ++suffix) name = base + suffix;
    return name;
}

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string typedText(const XbpPtr& editor) {
    auto get = std::dynamic_pointer_cast<editctl::XbpGet>(editor);
    if (!get) return {};
    return get->value.isChar() ? get->value.str() : get->editBuffer();
}

double typedNumber(const XbpPtr& editor) {
    auto get = std::dynamic_pointer_cast<editctl::XbpGet>(editor);
    if (!get) return 0;
    return get->value.isNum() ? get->value.n() : textValue(get->editBuffer());
}

void showInEditor(const XbpPtr& editor, const Value& v) {
    if (auto get = std::dynamic_pointer_cast<editctl::XbpGet>(editor)) {
        get->setData(v);
        get->changed = false;
    }
}

class BatchEntry {
public:
    BatchEntry(std::string cAuf, Value oDlg1, Value nFontR)
        : orderText_(std::move(cAuf)), oDlg1_(std::move(oDlg1)), nFontR_(std::move(nFontR)) {}
    void run();

private:
    void declareVariables(PrivateFrame& f);
    void openCopy();
    void buildWindow();
    void buildFields();
    void loop();
    bool onKey(int key, const XbpPtr& target);
    int editingColumn(const XbpPtr& target) const;
    std::string lineOrderText();
    void articleRule(const XbpPtr& editor);
    void descriptionSearch(const XbpPtr& editor);
    void descriptionRule(const XbpPtr& editor);
    void amountRule(const XbpPtr& editor);
    void seriesStep(bool forward, const XbpPtr& editor);
    void refreshGrid() {
        browse_->refreshAll();
        browse_->forceStable();
    }
    Value drawingArea() const { return obj(dlg_->drawingArea()); }

    std::string orderText_, invoiceText_ = "R", cArt_, copyName_;
    Value oDlg1_, nFontR_;
    double nV_ = 1;
    bool leave_ = false;
    std::shared_ptr<masks::OVDialog> dlg_;
    XbpBrowsePtr browse_;
    std::shared_ptr<Value> browseRef_ = std::make_shared<Value>();
    std::shared_ptr<editctl::XbpGet> selector_, orderField_;
    XbpPtr search_;
    VarCell oCB_;
};

void BatchEntry::declareVariables(PrivateFrame& f) {
    oCB_ = f.declare("oCB");
    f.declare("bezZ1", Value("bez"));
    f.declare("bezZ2", Value("bez2"));
    f.declare("bezeichZ1", Value("bezeich"));
    f.declare("bezeichZ2", Value("bezeich2"));
    // Any setting but two description lines means one, for the rest of the run.
    if (varNum("nBezZeil") != 2) vars::assign("nBezZeil", Value(1));
    const std::string font = nFontR_.isChar() ? nFontR_.str() : std::string();
    const bool wide = varNum("nBezZeil") == 1 && (font == macro::nationMsg(111) || font == macro::nationMsg(112));
    f.declare("nBezWb1", Value(wide ? 45 : 25));
    f.declare("nBezWb2", Value(10));
    f.declare("cStaptemp");
    f.declare("oSleR");
    f.declare("oSle");
}

void BatchEntry::openCopy() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    copyName_ = createBatchCopyName(local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec);
    vars::assign("cStaptemp", Value(copyName_));
    selectArea(kLines);
    area(kLines).copyStructure(copyName_ + ".dbf");
    selectArea(kBatchCopy);
    DBaufmachen(copyName_, "", "E");
    while (area(kBatchCopy).lastRec() < 50) Satzappend();
    area(kBatchCopy).goTop();
}

void BatchEntry::run() {
    nV_ = scaleFactor();
    const int oldArea = rdd::workspace().currentArea();
    XbpPtr focusBefore = focusPart();
    PrivateFrame frame;
    declareVariables(frame);
    area(kCases).notifier().suspend();
    if (isVariant("KALDREX.EXE")) vars::assign("v_p_s", Value("vk_preis1"));
    // The series table serves F5 and F6 for the batch entry's run.
    selectArea(kSeries);
    DBaufmachen("serie", "xserie", "S");
    area(kSeries).goTop();
    openCopy();
    buildWindow();
    loop();
    dlg_->setModalState(XBP_DISP_MODELESS);
    dlg_->destroy();
    if (focusBefore && !focusBefore->isDestroyed()) SetAppFocus(focusBefore);
    selectArea(kBatchCopy);
    if (!leave_) postBatch(oDlg1_);
    area(kBatchCopy).close();
    Functions::call("FErase", {Value(varText("cDatver") + copyName_ + ".dbf")});
    area(kSeries).close();
    area(kCases).notifier().reset();
    selectArea(oldArea);
}

void BatchEntry::buildWindow() {
    dlg_ = GuiStdDialog("Stapel-Eingabe von Rechnungspositionen", oDlg1_, nV_, nFontR_, browseRef_);
    dlg_->drawingArea()->setColorBG(Value(6));
    *oCB_ = drawingArea();
    selectArea(kBatchCopy);
    browse_ = GuiBrowseDB(dlg_->drawingArea(), nV_);
    *browseRef_ = obj(browse_);
    browse_->softTrack = false;
    auto orderColumn = editctl::XbpGetColumn::make();
    orderColumn->init(obj(browse_), Value(), Value(), Value(), columnPresentation("AuftrNr", "AuftrNr"));
    orderColumn->dataLink = makeBlock([](Args& a) {
        AreaBack back{selectArea(kBatchCopy)};
        if (a.count() == 0 || a[0].isNil()) return field(area(kBatchCopy), "auftrnr");
        return WriteField("FIELD->AUFTRNR", a[0]);
    });
    orderColumn->bufferLength = Value(6);
    browse_->addColumn(orderColumn);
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
    SetAppFocus(dlg_);
    dlg_->setModalState(XBP_DISP_APPMODAL);
    dlg_->show();
    browse_->show();
    SetAppFocus(browse_);
}

void BatchEntry::buildFields() {
    const XbpPtr da = dlg_->drawingArea();
    auto field = [&](int x, int w, int length, Value link) {
        auto f = editctl::XbpGet::make();
        f->init(obj(da), Value(), pointValue({scaled(x, nV_), scaled(440, nV_)}), sizeValue({scaled(w, nV_), scaled(25, nV_)}),
                Value::array({Value::array({Value(XBP_PP_BGCLR), Value(-47)})}));
        f->dataLink = std::move(link);
        f->setSlot(Slot::SetInputFocus, start::hiliteBlock());
        f->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
        f->group = 2;
        f->create();
        f->setBufferLength(length);
        f->SetData();
        return f;
    };
    selector_ = field(5, 20, 1, makeBlock([this](Args& a) {
        if (a.count() > 0 && a[0].isChar()) invoiceText_ = upper(a[0].str());
        return Value(invoiceText_);
    }));
    vars::assign("oSleR", obj(selector_));
    auto label = XbpPart::make<XbpStatic>();
    label->init(obj(da), Value(), pointValue({scaled(480, nV_), scaled(440, nV_)}), sizeValue({scaled(110, nV_), scaled(25, nV_)}));
    label->options = 6;
    label->clipSiblings = true;
    label->setCaption(Value("~Auftrags-Nr.:"));
    label->create();
    orderField_ = field(600, 60, 6, makeBlock([this](Args& a) {
        if (a.count() > 0 && a[0].isChar()) orderText_ = a[0].str();
        return Value(alltrim(orderText_));
    }));
    vars::assign("oSle", obj(orderField_));
    auto b = XbpPart::make<XbpPushButton>();
    b->init(obj(da), Value(), pointValue({scaled(700, nV_), scaled(440, nV_)}), sizeValue({scaled(40, nV_), scaled(25, nV_)}));
    b->setCaption(Value("~Such"));
    b->group = 2;
    b->setSlot(Slot::Activate, makeBlock([this](Args&) {
        orderText_ = padL(alltrim(orderField_->editBuffer()), 6);
        StapAufSuch(orderText_, drawingArea());
        SetAppFocus(orderField_);
        return Value();
    }));
    b->create();
    search_ = b;
}

void BatchEntry::loop() {
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_Keyboard && onKey(mp1.isNum() ? static_cast<int>(mp1.n()) : 0, target)) continue;
        if (target) target->handleEvent(nEvent, mp1, mp2);
    } while (nEvent != xbeP_Close);
}

int BatchEntry::editingColumn(const XbpPtr& target) const {
    if (!target) return 0;
    auto col = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos()));
    return col && col->xbpGet() && col->xbpGet() == target ? browse_->colPos() : 0;
}

// Answers true when the key is swallowed.
bool BatchEntry::onKey(int key, const XbpPtr& target) {
    const bool onGrid = target && target == browse_;
    const int col = editingColumn(target);
    const bool finishing = key == xbeK_ENTER || key == xbeK_TAB || key == xbeK_SH_TAB;
    if (target && target == selector_ && key >= 32 && key < 256 &&
        std::string("Rr0123 ").find(static_cast<char>(key)) == std::string::npos) {
        refuseTone();
        return true;
    }
    if ((key == xbeK_ENTER || key == altKey('S')) && target && target == search_) {
        PostAppEvent(xbeP_Activate, {}, {}, search_);
        return true;
    }
    if ((key == xbeK_CTRL_INS || key == altKey('E') || key == xbeK_CTRL_DEL) && onGrid) {
        selectArea(kBatchCopy);
        R3TSatzEinfg(key == xbeK_CTRL_DEL);
        refreshGrid();
    } else if (key == xbeK_ESC && (onGrid || target == orderField_ || target == search_)) {
        const int answer = ConfirmBox(partOf(*oCB_), "Änderungen speichern?"_cp, "Programm Stapeleingabe beenden.",
                                      XBPMB_YESNOCANCEL, XBPMB_QUESTION);
        if (answer == XBPMB_RET_CANCEL) return true;
        leave_ = answer == XBPMB_RET_NO;
        PostAppEvent(xbeP_Close, {}, {}, dlg_);
    } else if (key == xbeK_F1) {
        Modaldialog(varText("cDatver") + "f1_r3.dbf", Value("Bedienungshinweise"), drawingArea(), scaled(680, nV_),
                    scaled(460, nV_));
    } else if (key == xbeK_F10) {
        leave_ = false;
        PostAppEvent(xbeP_Close, {}, {}, dlg_);
    } else if (col == 2 && key == xbeK_F4) {
        articleRule(target);
    } else if (col == 2 && finishing) {
        const std::string typed = padR(typedText(target), 6);
        if (!rtrim(typed).empty() && typed != fieldText(area(kBatchCopy), "zugr_z_st")) articleRule(target);
    } else if (col == 3 && key == xbeK_F4) {
        descriptionSearch(target);
    } else if (col == 3 && finishing) {
        descriptionRule(target);
    } else if (col == 4 && (key == xbeK_F4 || finishing)) {
        amountRule(target);
    } else if (col > 0 && (key == xbeK_F5 || key == xbeK_F6)) {
        seriesStep(key == xbeK_F6, target);
    }
    return false;
}

std::string BatchEntry::lineOrderText() {
    const double order = fieldNum(area(kBatchCopy), "auftrnr");
    if (order != 0) return strNum(order, 6, 0);
    orderField_->getData();
    return orderText_;
}

void BatchEntry::articleRule(const XbpPtr& editor) {
    rdd::WorkArea& batch = area(kBatchCopy);
    batch.notifier().suspend();
    selectArea(kBatchCopy);
    cArt_ = padR(typedText(editor), 6);
    const std::string order = lineOrderText();
    if (area(kArticles).seek(Value(cArt_), false)) {
        RZeileSpeichern(order);
    } else {
        settings().softSeek = true;
        RechBSuch(order, cArt_, drawingArea(), nFontR_, Value(3), Value(kBatchCopy));
        settings().softSeek = false;
    }
    showInEditor(editor, field(batch, "zugr_z_st"));
    refreshGrid();
    batch.notifier().resume();
}

void BatchEntry::descriptionSearch(const XbpPtr& editor) {
    selectArea(kBatchCopy);
    const std::string order = lineOrderText();
    settings().softSeek = true;
    RechBSuch(order, cArt_, drawingArea(), nFontR_, Value(13), Value(kBatchCopy), alltrim(typedText(editor)));
    settings().softSeek = false;
    showInEditor(editor, field(area(kBatchCopy), varText("bezeichZ1")));
    refreshGrid();
}

void BatchEntry::descriptionRule(const XbpPtr& editor) {
    rdd::WorkArea& batch = area(kBatchCopy);
    const std::string descField = varText("bezeichZ1");
    const std::string typed = typedText(editor);
    if (rtrim(typed) == rtrim(fieldText(batch, descField)) && !alltrim(fieldText(batch, "kennz")).empty()) return;
    setField(batch, descField, Value(typed));
    batch.notifier().suspend();
    std::string kind = fieldText(batch, "kennz"), invoice = fieldText(batch, "rn");
    double order = fieldNum(batch, "auftrnr");
    if (order == 0) order = textValue(alltrim(orderField_->editBuffer()));
    const double article = textValue(fieldText(batch, "zugr_z_st"));
    const uint32_t rec = batch.recNo();
    auto previous = [&](auto fn) {
        if (rec > 1) batch.goTo(rec - 1);
        fn();
        batch.goTo(rec);
    };
    if (article == 0) {
        previous([&] {
            kind = fieldText(batch, "kennz");
            invoice = fieldText(batch, "rn");
            if (order == 0) order = fieldNum(batch, "auftrnr");
        });
    } else if (article < 3) {
        kind = strNum(article, 1, 0);
        invoice = upper(selector_->editBuffer()) == "R" ? " " : upper(selector_->editBuffer());
        previous([&] { order = fieldNum(batch, "auftrnr"); });
    }
    setField(batch, "auftrnr", Value(order));
    setField(batch, "kennz", Value(alltrim(kind).empty() ? std::string("2") : kind));
    setField(batch, "rn", Value(invoice));
    refreshGrid();
    batch.notifier().resume();
}

void BatchEntry::amountRule(const XbpPtr& editor) {
    rdd::WorkArea& batch = area(kBatchCopy);
    const double typed = typedNumber(editor);
    if (rtrim(fieldText(batch, varText("bezeichZ1"))).empty() || cents(typed) == cents(lineAmount(batch))) return;
    setLineAmount(batch, typed);
}

void BatchEntry::seriesStep(bool forward, const XbpPtr& editor) {
    rdd::WorkArea& batch = area(kBatchCopy);
    batch.notifier().suspend();
    const std::string order = lineOrderText();
    rdd::WorkArea& serie = area(kSeries);
    if (forward && !serie.eof()) serie.skip(1);
    if (!forward && !serie.bof()) serie.skip(-1);
    cArt_ = serie.eof() ? std::string() : fieldText(serie, "art");
    selectArea(kBatchCopy);
    RechBSuch(order, cArt_, drawingArea(), nFontR_, Value(), Value());
    // The cell editor shows the line as it now stands, so leaving it writes nothing over it.
    if (auto c = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos())))
        showInEditor(editor, evalBlock(c->dataLink));
    refreshGrid();
    batch.notifier().resume();
    browse_->down();
    refreshGrid();
}

}  // namespace

void StapelEingabe(const std::string& cAuf, const Value& oDlg1, const Value& nFontR) {
    BatchEntry(cAuf, oDlg1, nFontR).run();
}

}  // namespace zev::invoicing

// The batch entry window, its keys and its end.
#include <ctime>

#include "editctl/xbpget.h"
#include "editctl/xbpgetcolumn.h"
#include "invoicing/article_picker.h"
#include "invoicing/batch_entry.h"
#include "invoicing/common.h"
#include "invoicing/grid.h"
#include "invoicing/invoice_editor.h"
#include "invoicing/line_editing.h"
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

// The window's title, which names the batch in messages too.
constexpr const char* kBatchTitle = "Stapel-Eingabe von Rechnungspositionen";

// The numbers of a typed line's kind, 1 (own service) and 2 (outside service).
bool isKindCode(const std::string& typed) {
    const double v = textValue(alltrim(typed));
    return v == 1 || v == 2;
}

class BatchEntry {
public:
    BatchEntry(std::string cAuf, Value oDlg1, Value nFontR)
        : orderText_(std::move(cAuf)), oDlg1_(std::move(oDlg1)), nFontR_(std::move(nFontR)), grid_(kBatchCopy, nFontR_) {}
    void run();

private:
    void declareVariables(PrivateFrame& f);
    void openCopy();
    void buildWindow();
    void buildFields();
    bool onKey(int key, const XbpPtr& target);
    bool cellKey(int key, const XbpPtr& target);
    void finishCell();
    std::string lineOrderText();
    void descriptionRule(const XbpPtr& editor);
    void amountRule(const XbpPtr& editor);
    Value drawingArea() const { return grid_.drawingArea(); }

    std::string orderText_, invoiceText_ = "R", copyName_;
    Value oDlg1_, nFontR_;
    double nV_ = 1;
    bool leave_ = false;
    LineEditing grid_;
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
    grid_.nameWrites(kBatchTitle, copyName_);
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
    auto edit = [&] {
        buildWindow();
        grid_.run([this](int key, const XbpPtr& target) { return onKey(key, target); },
                  [this] {
                      if (!leave_) finishCell();
                      return true;
                  });
        grid_.close();
        if (focusBefore && !focusBefore->isDestroyed()) SetAppFocus(focusBefore);
        selectArea(kBatchCopy);
    };
    edit();
    // Lines the posting left (all of them when it failed) are shown again: nothing typed is
    // erased unposted unless the clerk leaves without saving.
    while (!leave_ && !postBatch(oDlg1_)) {
        selectArea(kBatchCopy);
        while (area(kBatchCopy).lastRec() < 50) Satzappend();
        area(kBatchCopy).goTop();
        edit();
    }
    area(kBatchCopy).close();
    Functions::call("FErase", {Value(varText("cDatver") + copyName_ + ".dbf")});
    area(kSeries).close();
    area(kCases).notifier().reset();
    selectArea(oldArea);
}

void BatchEntry::buildWindow() {
    grid_.build(kBatchTitle, oDlg1_, nV_, 6, [](const XbpBrowsePtr& browse) {
        auto orderColumn = editctl::XbpGetColumn::make();
        orderColumn->init(obj(browse), Value(), Value(), Value(), columnPresentation("AuftrNr", "AuftrNr"));
        orderColumn->dataLink = makeBlock([](Args& a) {
            AreaBack back{selectArea(kBatchCopy)};
            if (a.count() == 0 || a[0].isNil()) return field(area(kBatchCopy), "auftrnr");
            return WriteField("FIELD->AUFTRNR", a[0]);
        });
        orderColumn->bufferLength = Value(6);
        browse->addColumn(orderColumn);
    });
    *oCB_ = drawingArea();
    buildFields();
    SetAppFocus(grid_.dialog());
    grid_.show();
}

void BatchEntry::buildFields() {
    const XbpPtr da = grid_.dialog()->drawingArea();
    auto field = [&](int x, int w, int length, Value link) {
        auto f = grid_.entryField(x, w, length, link, XBP_WITHIN_GROUP);
        f->SetData();
        return f;
    };
    selector_ = field(5, 20, 1, makeBlock([this](Args& a) {
        if (a.count() > 0 && a[0].isChar()) invoiceText_ = upperText(a[0].str());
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

// Answers true when the key is swallowed.
bool BatchEntry::onKey(int key, const XbpPtr& target) {
    const bool onGrid = target && target == grid_.browse();
    if (grid_.refusedSelectorKey(key, target, selector_)) return true;
    if ((key == xbeK_ENTER || key == altKey('S')) && target && target == search_) {
        PostAppEvent(xbeP_Activate, {}, {}, search_);
        return true;
    }
    if (grid_.lineKey(key, target)) {
        // the line is inserted or removed
    } else if (key == xbeK_ESC && (onGrid || target == orderField_ || target == search_)) {
        const int answer = ConfirmBox(partOf(*oCB_), "Änderungen speichern?"_cp, "Programm Stapeleingabe beenden.",
                                      XBPMB_YESNOCANCEL, XBPMB_QUESTION);
        if (answer == XBPMB_RET_CANCEL) return true;
        leave_ = answer == XBPMB_RET_NO;
        PostAppEvent(xbeP_Close, {}, {}, grid_.dialog());
    } else if (key == xbeK_F1) {
        grid_.help();
    } else if (key == xbeK_F10) {
        leave_ = false;
        PostAppEvent(xbeP_Close, {}, {}, grid_.dialog());
    } else {
        return !cellKey(key, target);
    }
    return false;
}

// The keys of a cell being edited: article rule, description search and rule, amount rule,
// series steps. False when the key must not go on to the cell: the pick list was left
// without a choice, and the cell, showing what was typed, stays open for a correction.
bool BatchEntry::cellKey(int key, const XbpPtr& target) {
    const int col = grid_.editingColumn(target);
    const bool finishing = key == xbeK_ENTER || key == xbeK_TAB || key == xbeK_SH_TAB;
    if (col == 2 && key == xbeK_F4) {
        grid_.articleLookup(target, lineOrderText(), false, true);
    } else if (col == 2 && finishing) {
        // "1" and "2" are the kinds of a typed line (own and outside service), no article
        // numbers: the cell keeps them and the description rule gives the line its kind.
        const std::string typed = padR(typedText(target), 6);
        if (!rtrim(typed).empty() && typed != fieldText(area(kBatchCopy), "zugr_z_st") && !isKindCode(typed))
            return grid_.articleLookup(target, lineOrderText(), false, true);
    } else if (col == 3 && key == xbeK_F4) {
        grid_.textSearch(target, lineOrderText());
    } else if (col == 3 && finishing) {
        descriptionRule(target);
    } else if (col == 4 && (key == xbeK_F4 || finishing)) {
        amountRule(target);
    } else if (col > 0 && (key == xbeK_F5 || key == xbeK_F6)) {
        grid_.seriesStep(key == xbeK_F6, target, lineOrderText());
    }
    return true;
}

// A cell being edited is ended as Enter ends it, its column's rule included, before the lines
// are posted.
void BatchEntry::finishCell() {
    grid_.finishCell([this](int key, const XbpPtr& editor) { cellKey(key, editor); });
}

std::string BatchEntry::lineOrderText() {
    const double order = fieldNum(area(kBatchCopy), "auftrnr");
    if (order != 0) return strNum(order, 6, 0);
    orderField_->getData();
    return orderText_;
}

void BatchEntry::descriptionRule(const XbpPtr& editor) {
    if (!grid_.takeDescription(editor)) return;
    rdd::WorkArea& batch = area(kBatchCopy);
    batch.notifier().suspend();
    LineKind k = grid_.typedKind(selector_->editBuffer());
    // The line's order, else the order field's; a line without an article number takes the
    // order of the line before when it has none, a typed own or outside service the order of
    // the line before whenever that line has one (a line without order would not be posted).
    k.order = fieldNum(batch, "auftrnr");
    if (k.order == 0) k.order = textValue(alltrim(orderField_->editBuffer()));
    if ((k.article == 0 && k.order == 0) || ((k.article == 1 || k.article == 2) && k.previousOrder != 0))
        k.order = k.previousOrder;
    if (alltrim(k.kind).empty()) k.kind = "2";
    grid_.setKind(k);
    grid_.refresh();
    batch.notifier().resume();
}

void BatchEntry::amountRule(const XbpPtr& editor) {
    rdd::WorkArea& batch = area(kBatchCopy);
    const double typed = typedNumber(editor);
    if (rtrim(fieldText(batch, varText("bezeichZ1"))).empty() || cents(typed) == cents(lineAmount(batch))) return;
    setLineAmount(batch, typed);
}

}  // namespace

void StapelEingabe(const std::string& cAuf, const Value& oDlg1, const Value& nFontR) {
    BatchEntry(cAuf, oDlg1, nFontR).run();
}

}  // namespace zev::invoicing

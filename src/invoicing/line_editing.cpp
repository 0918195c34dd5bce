#include "invoicing/line_editing.h"

#include <algorithm>

#include "editctl/xbpget.h"
#include "editctl/xbpgetcolumn.h"
#include "invoicing/article_picker.h"
#include "invoicing/common.h"
#include "invoicing/grid.h"
#include "invoicing/line_rewrite.h"
#include "platform/base/settings.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "start/focus_hilite.h"
#include "start/modal_dialog.h"
#include "start/wait_notice.h"
#include "start/write_failure.h"

namespace zev::invoicing {

using namespace zev::xbp;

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

void showTyped(const XbpPtr& editor, const std::string& text) {
    if (auto get = std::dynamic_pointer_cast<editctl::XbpGet>(editor)) {
        get->setData(Value(text));
        get->changed = true;
    }
}

Value LineEditing::drawingArea() const { return obj(dlg_->drawingArea()); }

void LineEditing::build(const std::string& title, const Value& oDlg1, double nV, int colour,
                        const std::function<void(const XbpBrowsePtr&)>& leadingColumns) {
    nV_ = nV;
    dlg_ = GuiStdDialog(title, oDlg1, nV_, nFontR_, browseRef_);
    dlg_->drawingArea()->setColorBG(Value(colour));
    selectArea(copyArea_);
    browse_ = GuiBrowseDB(dlg_->drawingArea(), nV_);
    *browseRef_ = obj(browse_);
    browse_->softTrack = false;
    if (leadingColumns) leadingColumns(browse_);
    AddColumns(browse_);
    // The grid, the drawing area's first child, follows the area's size, but never rises over
    // the fields that stand above it or out of the area: it keeps its margins to the left,
    // right and lower edges and at most the height it was built with.
    const XbpSize gridBuilt = browse_->currentSize(), areaBuilt = dlg_->drawingArea()->currentSize();
    dlg_->drawingArea()->setSlot(Slot::Resize, makeBlock([this, gridBuilt, areaBuilt](Args& a) {
        const auto& kids = dlg_->drawingArea()->childList();
        if (kids.empty()) return Value();
        const XbpSize area = sizeOf(a[1]);
        const XbpPoint at = kids.front()->currentPos();
        const int w = std::min(gridBuilt.w + area.w - areaBuilt.w, area.w - at.x);
        const int h = std::min(gridBuilt.h, area.h - at.y);
        kids.front()->setSize({std::max(1, w), std::max(1, h)});
        return Value();
    }));
    // Every key that reaches the grid goes to its current column, which starts, moves and
    // ends the cell editing.
    browse_->setSlot(Slot::Keyboard, makeBlock([this](Args& a) {
        auto col = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos()));
        if (col) col->keyBoard(a[0].isNum() ? static_cast<int>(a[0].n()) : 0);
        return Value();
    }));
}

void LineEditing::show() {
    dlg_->setModalState(XBP_DISP_APPMODAL);
    dlg_->show();
    browse_->show();
    SetAppFocus(browse_);
}

void LineEditing::run(const std::function<bool(int, const XbpPtr&)>& onKey, const std::function<bool()>& onClose) {
    Value mp1, mp2;
    XbpPtr target;
    int nEvent = 0;
    do {
        nEvent = AppEvent(mp1, mp2, target);
        if (nEvent == xbeP_Close && onClose && !onClose()) {
            nEvent = 0;
            continue;
        }
        // A line that cannot be written (disk full) is reported, a wait for another workstation
        // given up leaves the action not done; the grid stays open.
        try {
            const bool done = start::doneUnlessWaitGivenUp([&] {
                if (nEvent == xbeP_Keyboard && onKey(mp1.isNum() ? static_cast<int>(mp1.n()) : 0, target)) return;
                // The window goes only with close(): what its owner does after the loop (a
                // save) runs with the window still on screen.
                if (nEvent == xbeP_Close && target == dlg_) return;
                if (target) target->handleEvent(nEvent, mp1, mp2);
            }, dlg_);
            if (!done) nEvent = 0;
        } catch (const RtError& e) {
            if (!start::toldWriteFailure(e, what_, copyName_, kLinesTable, drawingArea())) throw;
        }
    } while (nEvent != xbeP_Close);
}

void LineEditing::nameWrites(std::string what, std::string copyName) {
    what_ = std::move(what);
    copyName_ = std::move(copyName);
}

void LineEditing::close() {
    dlg_->setModalState(XBP_DISP_MODELESS);
    dlg_->destroy();
}

std::shared_ptr<editctl::XbpGet> LineEditing::entryField(int x, int w, int length, const Value& link, int group) const {
    auto f = editctl::XbpGet::make();
    f->init(drawingArea(), Value(), pointValue({scaled(x, nV_), scaled(440, nV_)}),
            sizeValue({scaled(w, nV_), scaled(25, nV_)}), Value::array({Value::array({Value(XBP_PP_BGCLR), Value(-47)})}));
    f->dataLink = link;
    f->setBufferLength(length);
    f->setSlot(Slot::SetInputFocus, start::hiliteBlock());
    f->setSlot(Slot::KillInputFocus, start::deHiliteBlock());
    f->group = group;
    f->create();
    f->setBufferLength(length);
    return f;
}

int LineEditing::editingColumn(const XbpPtr& target) const {
    if (!target || !browse_) return 0;
    auto col = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos()));
    return col && col->xbpGet() && col->xbpGet() == target ? browse_->colPos() : 0;
}

void LineEditing::finishCell(const std::function<void(int, const XbpPtr&)>& cellKey) {
    if (!browse_) return;
    auto current = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos()));
    if (current && current->editorOpen()) cellKey(xbeK_ENTER, current->xbpGet());
    for (int n = 1; n <= browse_->colCount(); ++n)
        if (auto col = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(n)); col && col->active())
            col->endRead();
}

void LineEditing::refresh() {
    browse_->refreshAll();
    browse_->forceStable();
}

bool LineEditing::refusedSelectorKey(int key, const XbpPtr& target, const XbpPtr& selector) const {
    if (!target || target != selector || key < 32 || key >= 256) return false;
    if (std::string("Rr0123 ").find(static_cast<char>(key)) != std::string::npos) return false;
    refuseTone();
    return true;
}

bool LineEditing::lineKey(int key, const XbpPtr& target) {
    if (key != xbeK_CTRL_INS && key != altKey('E') && key != xbeK_CTRL_DEL) return false;
    if (!target || target != browse_) return false;
    selectArea(copyArea_);
    R3TSatzEinfg(key == xbeK_CTRL_DEL);
    refresh();
    return true;
}

bool LineEditing::takeDescription(const XbpPtr& editor) const {
    rdd::WorkArea& lines = area(copyArea_);
    const std::string descField = varText("bezeichZ1");
    const std::string typed = typedText(editor);
    if (rtrim(typed) == rtrim(fieldText(lines, descField)) && !alltrim(fieldText(lines, "kennz")).empty())
        return false;
    setField(lines, descField, Value(typed));
    return true;
}

LineKind LineEditing::typedKind(const std::string& selector) const {
    rdd::WorkArea& lines = area(copyArea_);
    LineKind k{textValue(fieldText(lines, "zugr_z_st")), fieldText(lines, "kennz"), fieldText(lines, "rn"),
               fieldNum(lines, "auftrnr")};
    const uint32_t rec = lines.recNo();
    if (rec > 1) {
        lines.goTo(rec - 1);
        k.previousOrder = fieldNum(lines, "auftrnr");
        if (k.article == 0) {
            k.kind = fieldText(lines, "kennz");
            k.invoice = fieldText(lines, "rn");
        }
        lines.goTo(rec);
    }
    if (k.article == 1 || k.article == 2) {
        k.kind = strNum(k.article, 1, 0);
        k.invoice = upperText(selector) == "R" ? " " : upperText(selector);
    }
    return k;
}

void LineEditing::setKind(const LineKind& k) const {
    rdd::WorkArea& lines = area(copyArea_);
    setField(lines, "auftrnr", Value(k.order));
    setField(lines, "kennz", Value(k.kind));
    setField(lines, "rn", Value(k.invoice));
    if (k.article == 1 || k.article == 2) setField(lines, "mwst_schl", Value(k.article == 1 ? "3" : " "));
}

void LineEditing::help() {
    Modaldialog(varText("cDatver") + "f1_r3.dbf", Value("Bedienungshinweise"), drawingArea(), scaled(680, nV_),
                scaled(460, nV_));
}

bool LineEditing::articleLookup(const XbpPtr& editor, const std::string& order, bool pick, bool keepTyped) {
    rdd::WorkArea& copy = area(copyArea_);
    copy.notifier().suspend();
    selectArea(copyArea_);
    const std::string typed = typedText(editor);
    cArt_ = padR(typed, 6);
    bool filled = true;
    if (!pick && area(kArticles).seek(Value(cArt_), false)) {
        RZeileSpeichern(order);
    } else {
        settings().softSeek = true;
        filled = pickArticle(order, cArt_, drawingArea(), nFontR_, Value(3), Value(copyArea_));
        settings().softSeek = false;
    }
    // The cell shows the article the line holds now; a pick list left without a choice gives
    // back what was typed when the screen asks for it.
    if (filled || !keepTyped) showInEditor(editor, field(copy, "zugr_z_st"));
    else showTyped(editor, typed);
    refresh();
    copy.notifier().resume();
    return filled;
}

void LineEditing::textSearch(const XbpPtr& editor, const std::string& order) {
    selectArea(copyArea_);
    const std::string cBez = alltrim(typedText(editor));
    settings().softSeek = true;
    RechBSuch(order, cArt_, drawingArea(), nFontR_, Value(13), Value(copyArea_), cBez);
    settings().softSeek = false;
    showInEditor(editor, field(area(copyArea_), varText("bezeichZ1")));
    refresh();
}

void LineEditing::seriesStep(bool forward, const XbpPtr& editor, const std::string& order) {
    rdd::WorkArea& copy = area(copyArea_);
    copy.notifier().suspend();
    rdd::WorkArea& serie = area(kSeries);
    if (serie.used()) {
        if (forward && !serie.eof()) serie.skip(1);
        if (!forward && !serie.bof()) serie.skip(-1);
    }
    cArt_ = serie.used() && !serie.eof() ? fieldText(serie, "art") : std::string();
    selectArea(copyArea_);
    RechBSuch(order, cArt_, drawingArea(), nFontR_, Value(), Value(copyArea_));
    // The cell editor shows the line as it now stands, so leaving it writes nothing over it.
    if (auto c = std::dynamic_pointer_cast<editctl::XbpGetColumn>(browse_->getColumn(browse_->colPos())))
        showInEditor(editor, evalBlock(c->dataLink));
    refresh();
    copy.notifier().resume();
    browse_->down();
    refresh();
}

}  // namespace zev::invoicing

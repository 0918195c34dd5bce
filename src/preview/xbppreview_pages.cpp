// The page operations of the preview control: showing and stepping pages, printing from
// the preview, and the refresh after edits in the sheet parameter editor.
#include <algorithm>
#include <set>

#include "editctl/xbpget.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/gra/gra_api.h"
#include "platform/gra/segments.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "preview/blattfa.h"
#include "preview/xbppreview.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "sheets/line_groups.h"
#include "sheets/print_job.h"
#include "sheets/sheet_driver.h"
#include "sheets/sheet_tables.h"

namespace zev::preview {

using namespace zev::xbp;
using namespace zev::literals;
using masks::intArg;
using masks::numArg;
using masks::rtrim;
using masks::textArg;

namespace {

// Element i (1-based) of an array value; grows the array when needed.
void setAt(const Value& list, size_t i, const Value& v) {
    auto& items = list.arr()->items;
    if (items.size() < i) items.resize(i);
    items[i - 1] = v;
}

int segmentAt(const Value& segs, int page) {
    const Value v = segs.at(static_cast<size_t>(page));
    return v.isNum() ? static_cast<int>(v.n()) : 0;
}

// The value an entry field of the editor holds (its data written back into the bound list).
Value fieldValue(const Value& control) {
    auto get = std::dynamic_pointer_cast<editctl::XbpGet>(partOf(control));
    return get ? get->GetData(true) : Value();
}

Value rowOf(const std::array<Value, kRowCols>& cols, size_t i) {
    std::vector<Value> row;
    row.reserve(kRowCols);
    for (const Value& c : cols) row.push_back(c.at(i));
    return Value::array(std::move(row));
}

}  // namespace

int XbpPreview::numPages() const { return segments.isArray() ? static_cast<int>(segments.size()) : 0; }

void XbpPreview::fillPage(gra::XbpPresSpace& ps) {
    const gra::GraPoint top{numArg(aPageSize_.at(1)), numArg(aPageSize_.at(2))};
    ps.box({0, 0}, top, gra::GRA_FILL);
}

void XbpPreview::drawLetterhead(gra::XbpPresSpace& ps) {
    // The name is completed as the print job completes it.
    const std::string file = sheets::letterheadFile(vars::get("cBriefKopf"));
    if (file.empty() || !printer) return;
    auto image = gra::loadImageFile(file);
    if (!image) return;
    gra::drawBitmap(ps, image, file, sheets::letterheadRect(printer->paperSize(), image->size()));
}

Value XbpPreview::render(const gra::XbpPresSpacePtr& ps, const Value& nPageNo, const Value& aSegments) {
    return evalBlock(drawBlock, {Value(ObjectPtr(ps)), nPageNo, Value(nRows_), aSegments, aBlatt, cCP, aSchrift});
}

// Segments of an earlier rendering that the new one no longer uses are released.
void XbpPreview::dropSegments(const Value& old, const Value& kept) {
    if (!old.isArray()) return;
    std::set<int> keep;
    if (kept.isArray())
        for (const Value& v : kept.arr()->items)
            if (v.isNum()) keep.insert(static_cast<int>(v.n()));
    for (const Value& v : old.arr()->items)
        if (v.isNum() && v.n() > 0 && !keep.count(static_cast<int>(v.n())))
            gra::SegmentStore::destroy(static_cast<int>(v.n()));
}

void XbpPreview::drawPage(const Value& nPageNo) {
    if (!oPresSpace_ || numPages() == 0) return;
    const int page = nPageNo.isNum() ? static_cast<int>(nPageNo.n()) : nPagePos_;
    fillPage(*oPresSpace_);
    drawLetterhead(*oPresSpace_);
    if (page < 1 || page > numPages()) return;
    if (segments.at(static_cast<size_t>(page)).isNil()) segments = render(oPresSpace_, Value(page), segments);
    if (const int seg = segmentAt(segments, page)) presSpace()->segDraw(seg);
}

void XbpPreview::drawNextPage() {
    if (nPagePos_ + 1 > numPages()) return;
    ++nPagePos_;
    drawPage();
    showPagePos();
    if (oPagePos) oPagePos->invalidateRect();
}

void XbpPreview::drawPrevPage() {
    if (nPagePos_ - 1 <= 0) return;
    --nPagePos_;
    drawPage();
    showPagePos();
    if (oPagePos) oPagePos->invalidateRect();
}

void XbpPreview::showPagePos() {
    if (oPagePos) oPagePos->setCaption(Value(std::to_string(nPagePos_) + "/" + std::to_string(numPages())));
}

void XbpPreview::startDoc() {
    oPresSpaceP_->configure(printer);
    applyAreaAttrs(*oPresSpaceP_);
    applyCharAttrs(*oPresSpaceP_);
    printer->startDoc();
}

void XbpPreview::endDoc(const Value&) { printer->endDoc(); }

void XbpPreview::print(const Value& nPageNo) {
    if (!printer || numPages() == 0) return;
    startDoc();
    if (nPageNo.isNum() && nPageNo.n() != 0) {
        printPage(nPageNo);
    } else {
        for (int i = 1; i <= numPages(); ++i) {
            printPage(Value(i));
            if (i < numPages()) printer->newPage();
        }
    }
    endDoc(nPageNo);
}

void XbpPreview::printPage(const Value& nPageNo) {
    const int page = nPageNo.isNum() ? static_cast<int>(nPageNo.n()) : nPagePos_;
    if (!segmentsP.isArray() || segmentsP.size() == 0) return;
    if (page < 1 || page > numPages()) return;
    if (segmentsP.at(static_cast<size_t>(page)).isNil()) {
        const Value old = segmentsP;
        segmentsP = render(oPresSpaceP_, Value(page), segmentsP);
        dropSegments(old, segmentsP);
    }
    const int seg = segmentAt(segmentsP, page);
    if (!seg) return;
    drawLetterhead(*oPresSpaceP_);
    oPresSpaceP_->segDraw(seg);
}

void XbpPreview::UPDATE(const Value& nPageno) {
    const Value page = nPageno.isNum() ? nPageno : Value(nPagePos_);
    if (BlattFA* ed = oParameter.get()) {
        const size_t nSlots = ed->editControls.size();
        for (size_t i = 1; ed->LeditC >= 0 && i + ed->LeditC <= nSlots; ++i) {
            const Value control = ed->editControls.at(ed->LeditC + i);
            if (!control.isObject()) continue;
            const Value v = fieldValue(control);
            if (textArg(ed->col[C_NA].at(i)) == "t") {
                setAt(ed->col[C_TEXT], i, v);
                const std::string name = rtrim(textArg(ed->col[C_FELD].at(i)));
                // Only a plain name is a variable: no edit in the preview writes into a table.
                if (sheets::isPlainName(name)) vars::assign(name, Value(rtrim(textArg(v))));
            } else {
                setAt(ed->col[C_FELD], i, v);
            }
            setAt(ed->aBlatt, i, rowOf(ed->col, i));
        }
        aBlatt = ed->aBlatt;
    }
    if (!active_ || !previewOn()) return;

    const Value old = segments;
    segments = render(oPresSpace_, page, segments);
    if (!segments.isArray()) segments = Value::array();
    dropSegments(old, segments);
    const Value oldP = segmentsP;
    segmentsP = Value::array(std::vector<Value>(static_cast<size_t>(numPages())));
    dropSegments(oldP, Value());
    for (int p = 1; p <= numPages(); ++p) {
        fillPage(*oPresSpace_);
        drawLetterhead(*oPresSpace_);
        if (const int seg = segmentAt(segments, p)) oPresSpace_->segDraw(seg);
    }
    nPagePos_ = numPages();
    showPagePos();
    if (oPagePos) oPagePos->invalidateRect();
}

// A row limit too small for the sheet's head and one line is bad input: refused with a message
// that names the smallest one, the field shows the last good value again.
bool XbpPreview::refusedRowLimit(const std::string& name, const Value& control, const Value& before) {
    if (!sheets::isRowLimitName(name)) return false;
    auto get = std::dynamic_pointer_cast<editctl::XbpGet>(partOf(control));
    if (!get) return false;
    const double typed = val(rtrim(get->editBuffer()));
    const int smallest = sheets::smallestRowLimit(aBlatt);
    if (typed >= smallest) return false;
    get->setData(before);
    get->changed = false;
    MsgBox("Das Blatt braucht mindestens " + std::to_string(smallest) +
               " Zeilen je Seite: für seinen Kopf und eine Zeile."_cp,
           "Zeilen je Seite");
    xbp::SetAppFocus(get);  // the clerk corrects it there
    return true;
}

void XbpPreview::ParUpdate(const Value&) {
    BlattFA* ed = oParameter.get();
    if (!ed) return;
    for (int i = 1; i <= ed->LeditC; ++i) {
        const size_t k = static_cast<size_t>(i);
        const Value control = ed->editControls.at(k);
        if (!control.isObject()) continue;
        // Every parameter field edits the row's text; the variable name stays. The row still
        // holds the value last taken over (the field may have written its list already).
        const Value row = ed->aParam.at(k);
        const Value before = row.isArray() ? row.at(C_TEXT + 1) : ed->colP[C_TEXT].at(k);
        const std::string name = rtrim(textArg(ed->colP[C_FELD].at(k)));
        if (refusedRowLimit(name, control, before)) {
            setAt(ed->colP[C_TEXT], k, before);
            continue;
        }
        setAt(ed->colP[C_TEXT], k, fieldValue(control));
        setAt(ed->aParam, k, rowOf(ed->colP, k));
        if (!sheets::isPlainName(name)) continue;
        vars::assign(name, ed->colP[C_TEXT].at(k));
        if (name.starts_with("cAnz")) {
            auto spin = std::dynamic_pointer_cast<XbpSpinbutton>(partOf(vars::get("oSpin")));
            if (spin) spin->setData(Value(static_cast<int>(val(textArg(ed->colP[C_TEXT].at(k))))));
        }
    }
    aParam = ed->aParam;
    // The print settings that depend on the parameters (invoice number, copies, offsets,
    // pitches) follow the edit.
    sheets::deriveSheetSettings();
}

}  // namespace zev::preview

// Opening of the invoice editor: variables, edit lock, sample invoice, copy of the lines.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "invoicing/common.h"
#include "invoicing/invoice_editor.h"
#include "invoicing/line_rewrite.h"
#include "invoicing/running_sums.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_naming.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "start/modal_dialog.h"
#include "start/modal_fen.h"
#include "start/table_routines.h"
#include "start/all_or_nothing.h"
#include "start/wait_notice.h"
#include "start/write_failure.h"

namespace zev::invoicing {

using namespace zev::xbp;

std::string invoiceCopyName(double order) { return "r_" + ltrim(strNum(order, 6, 0)); }

std::string invoiceOfOrder(double order) { return start::saveOfOrder("Rechnung zu Auftrag", order); }

bool createExclusively(const std::string& path) {
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Made under a temporary name with its open lock taken, then given its name without
// replacing (which fails when that exists): the file is never there unheld.
bool HeldFile::create(const std::string& path) {
    release();
    const size_t slash = path.rfind('/');
    std::string temp = slash == std::string::npos ? "." + path + ".XXXXXX"
                                                  : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool made = rdd::holdAsOpen(fd) && rdd::nameWithoutReplacing(temp, path) == 0;
    ::unlink(temp.c_str());
    if (!made) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void HeldFile::release() {
    if (fd_ < 0) return;
    // Erased while it is still the one held: a name that leads elsewhere is another's.
    if (rdd::nameLeadsTo(path_, fd_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

HeldFile::HeldFile(HeldFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}

HeldFile& HeldFile::operator=(HeldFile&& o) noexcept {
    if (this != &o) {
        release();
        fd_ = std::exchange(o.fd_, -1);
        path_ = std::move(o.path_);
    }
    return *this;
}

InvoiceEditor::InvoiceEditor(std::string cAuf, Value oDlg1, Value nFontR, std::string cDruck)
    : cAuf_(std::move(cAuf)), cDruck_(std::move(cDruck)), oDlg1_(std::move(oDlg1)), nFontR_(std::move(nFontR)),
      grid_(kInvoiceCopy, nFontR_) {
    grid_.nameWrites(invoiceOfOrder(textValue(cAuf_)), invoiceCopyName(textValue(cAuf_)));
}

bool InvoiceEditor::toldWriteFailure(const RtError& e) const {
    return start::toldWriteFailure(e, invoiceOfOrder(textValue(cAuf_)), invoiceCopyName(textValue(cAuf_)), kLinesTable,
                                  oDlg1_);
}

void Rech3Eingabe(const std::string& cAuf, const Value& oDlg1, const Value& nFontR, const std::string& cDruck) {
    rdd::WorkArea& best = area(kCases);
    if (!best.used() || best.eof() || fieldNum(best, "auftrnr") == 0) {
        ModalFen(Value("Kein Auftrag ausgewählt!"_cp), Value(), oDlg1);
        return;
    }
    InvoiceEditor(cAuf, oDlg1, nFontR, cDruck).run();
}

void InvoiceEditor::declareVariables(PrivateFrame& f) {
    f.declare("oCB");
    nAnz_ = f.declare("nAnz", Value(1));
    nt_ = f.declare("nt", Value(0));
    nGS_ = f.declare("nGS", Value(0));
    f.declare("nZeile", Value(0));
    f.declare("a3", Value::array());
    for (const char* n : {"nSumme0", "nSumme1", "nSumme2", "nSumme3", "nSumme", "nH"}) f.declare(n, Value(0));
    f.declare("bezZ1", Value("bez"));
    f.declare("bezZ2", Value("bez2"));
    f.declare("bezeichZ1", Value("bezeich"));
    f.declare("bezeichZ2", Value("bezeich2"));
    const std::string font = nFontR_.isChar() ? nFontR_.str() : std::string();
    const bool wide = varNum("nBezZeil") == 1 && (font == macro::nationMsg(111) || font == macro::nationMsg(112));
    f.declare("nBezWb1", Value(wide ? 45 : 25));
    f.declare("nBezWb2", Value(10));
    for (const char* n : {"cAuf3temp", "aData2", "n", "cKennz", "c3", "oSleR", "oSle0", "oSle1", "oSle2", "oSle3",
                          "oSle", "oPbDruck"})
        f.declare(n);
}

void InvoiceEditor::run() {
    nOldArea_ = rdd::workspace().currentArea();
    oFocus_ = focusPart();
    nV_ = scaleFactor();
    PrivateFrame frame;
    declareVariables(frame);
    area(kCases).notifier().suspend();
    // The work copy cannot be written (disk full): the clerk is told and the invoice stays
    // closed, its lock given back.
    // A wait for another workstation that the clerk gives up leaves the invoice closed, its
    // work copy given back, and goes on to the caller, which reads nothing afterwards.
    bool taken = false;
    try {
        taken = takeLock();
    } catch (const RtError& e) {
        if (!toldWriteFailure(e)) {
            area(kCases).notifier().reset();
            throw;
        }
    }
    if (!taken) {
        selectArea(nOldArea_);
        area(kCases).notifier().reset();
        return;
    }
    const std::string path = varText("cDatver") + cAuf3temp_;
    try {
        cAufS_ = chooseSample();
        selectArea(kInvoiceCopy);
        copyLines();
    } catch (const RtError& e) {
        const bool givenUp = start::waitGivenUp(e);
        if (!givenUp && !toldWriteFailure(e)) throw;
        area(kInvoiceCopy).close();
        Functions::call("FErase", {Value(path + ".dbf")});
        selectArea(nOldArea_);
        area(kCases).notifier().reset();
        if (givenUp) throw;
        return;
    }
    if (cAufS_ == cAuf_) std::sort(loaded_.records.begin(), loaded_.records.end());
    else loaded_ = {};
    selectArea(kSeries);
    DBaufmachen("serie", "xserie", "S");
    area(kSeries).goTop();
    selectArea(kInvoiceCopy);
    fillUp();
    recomputeSums(kInvoiceCopy);
    area(kInvoiceCopy).goTop();
    buildWindow();
    loop();
    while (!finish()) {
        reopen();
        loop();
    }
}

// The work copy, empty with the structure of auftr, is created and opened exclusively in one
// step, so it is never there unheld: when another workstation holds it (edits the order, or
// its batch posting holds it), the user may retry or give up with Esc; one left behind by a
// workstation that died is erased and taken at once.
bool InvoiceEditor::takeLock() {
    cAuf3temp_ = invoiceCopyName(fieldNum(area(kCases), "auftrnr"));
    vars::assign("cAuf3temp", Value(cAuf3temp_));
    const std::string file = varText("cDatver") + cAuf3temp_ + ".dbf";
    const rdd::DbfStructure structure = rdd::DbfStructure::make(area(kLines).table()->structure().fields(), file);
    return start::takeWorkCopy([&] { return area(kInvoiceCopy).useNew(file, structure); }, file, kInvoiceBusyText,
                               oDlg1_);
}

std::string InvoiceEditor::chooseSample() {
    selectArea(kLines);
    if (seekOrderNumber(area(kLines), Value(cAuf_))) return cAuf_;
    selectArea(kCases);
    std::string chosen = cAuf_;
    const int answer = ConfirmBox(partOf(oDlg1_), "Soll Musterrechnung geladen werden?", "Noch keine Rechnung",
                                  XBPMB_YESNO, XBPMB_QUESTION);
    if (answer == XBPMB_RET_YES) {
        const std::string typed = alltrim(Modaldialog("   100", Value("Muster auswählen:"_cp), oDlg1_,
                                                      scaled(333, nV_), scaled(500, nV_)));
        if (!typed.empty()) chosen = padL(typed, 6);
    }
    selectArea(kLines);
    return chosen;
}

void InvoiceEditor::copyLines() {
    rdd::WorkArea& lines = area(kLines);
    rdd::WorkArea& copy = area(kInvoiceCopy);
    const double order = textValue(cAufS_);
    for (int nt = 0; nt <= 3; ++nt) {
        seekOrderNumber(lines, Value(cAufS_));
        for (; !lines.eof() && fieldNum(lines, "auftrnr") == order; lines.skip(1)) {
            if (textValue(fieldText(lines, "rn")) != nt) continue;
            copyLine(lines, copy);
        }
    }
}

void InvoiceEditor::copyLine(rdd::WorkArea& lines, rdd::WorkArea& copy) {
    std::vector<Value> values;
    for (int n = 1; n <= lines.fieldCount(); ++n) values.push_back(lines.fieldGet(n));
    loaded_.records.push_back(lines.recNo());
    loaded_.bookings.push_back({fieldText(lines, "zugr_z_st"), fieldNum(lines, "betrag"), fieldNum(lines, "betrageu")});
    selectArea(kInvoiceCopy);
    Satzappend();
    copy.gather(values);
    setField(copy, "auftrnr", Value(textValue(cAuf_)));
    setField(copy, "zeile", Value(lineNumberText(copy.recNo())));
    const std::string second = fieldText(copy, "bezeich2");
    if (varNum("nBezZeil") == 2 && !rtrim(second).empty()) {
        setField(copy, "bezeich2", Value(std::string(45, ' ')));
        Satzappend();
        copy.fieldPut(1, values[0]);
        setField(copy, "bezeich", Value(second));
        setField(copy, "rn", field(lines, "rn"));
        setField(copy, "kennz", field(lines, "kennz"));
        setField(copy, "zeile", Value(lineNumberText(copy.recNo())));
    }
    selectArea(kLines);
}

// Empty lines up to 50; on a full disk the grid shows fewer (the clerk is told).
void InvoiceEditor::fillUp() {
    rdd::WorkArea& copy = area(kInvoiceCopy);
    copy.goBottom();
    try {
        while (copy.lastRec() < 50) {
            Satzappend();
            setField(copy, "zeile", Value(lineNumberText(copy.recNo())));
        }
    } catch (const RtError& e) {
        if (!toldWriteFailure(e)) throw;
    }
}

}  // namespace zev::invoicing

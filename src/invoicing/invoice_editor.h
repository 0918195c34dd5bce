// The invoice editor of one order (Rech3Eingabe): the order's lines are copied into the work
// copy r_<order>.dbf (work area 13), edited in a grid with running sums, printed from the
// unsaved copy, and written back into auftr with the article bookings and the invoice totals
// of the case when the user saves. The work copy file is the edit lock of the order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "invoicing/line_editing.h"
#include "platform/rt/error.h"
#include "platform/rt/value.h"
#include "platform/rt/vars.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::invoicing {

// Runs the editor for the case current in work area 1 and prints with the sheet cDruck
// ("BL_R" invoice, "BL_V" pre-need offer).
void Rech3Eingabe(const std::string& cAuf, const Value& oDlg1, const Value& nFontR, const std::string& cDruck);

// The message that keeps a save from closing the editor, "" when it may save: sums above the
// limit, a line whose amount would not be stored, more than 99 lines.
std::string saveRefusalText(double order);

// What the opening loaded of the order: the record numbers of its lines in auftr (ascending)
// and their article bookings, which a save takes off before it books the written lines.
struct LoadedLines {
    struct Booking {
        std::string article;
        double dm, eur;
    };
    std::vector<uint32_t> records;
    std::vector<Booking> bookings;
};

// Writes the invoice work copy (work area 13, file copyName without extension) back into
// auftr for the order cAuf: its lines, their article bookings and the four invoice totals
// of the case, all or nothing. `owner` owns the lock notices, `editor` is the editor's
// (closed) dialog. False when the save failed and the clerk was told: nothing was changed
// and the work copy still holds the lines (packed, in writing order).
bool saveInvoice(const std::string& cAuf, const std::string& copyName, const LoadedLines& loaded, const Value& owner,
                 const Value& editor);

// The work copy name of an order number ("r_1234"), the edit lock of its invoices.
std::string invoiceCopyName(double order);
// "Rechnung zu Auftrag 1234": the invoice of an order as its save and its messages name it.
std::string invoiceOfOrder(double order);
// What the clerk is told while another workstation holds it.
inline constexpr const char* kInvoiceBusyText = "Rechnung wird schon bearbeitet! ; Nochmal versuchen? ; (Abbrechen mit ESC) ";
// Creates the file only when it does not exist (atomically); false when it exists.
bool createExclusively(const std::string& path);
// A file created and held in one step (an order's invoice lock taken by the posting): no
// other workstation finds it unheld and erases it. Erased when let go.
class HeldFile {
public:
    HeldFile() = default;
    HeldFile(HeldFile&& o) noexcept;
    HeldFile& operator=(HeldFile&& o) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { release(); }
    // False when the file exists already.
    bool create(const std::string& path);
    void release();

private:
    int fd_ = -1;
    std::string path_;
};

class InvoiceEditor {
public:
    InvoiceEditor(std::string cAuf, Value oDlg1, Value nFontR, std::string cDruck);
    void run();

private:
    // Opening.
    void declareVariables(PrivateFrame& frame);
    bool takeLock();
    // A write of the work copy that failed: told as one of the order's invoice (true), or
    // another error (false).
    bool toldWriteFailure(const RtError& e) const;
    std::string chooseSample();
    void copyLines();
    void copyLine(rdd::WorkArea& lines, rdd::WorkArea& copy);
    void fillUp();
    // Window and loop.
    void buildWindow();
    std::string title() const;
    void buildFields();
    void loop();
    bool onKey(int key, const xbp::XbpPtr& target);
    void cellKey(int key, const xbp::XbpPtr& target);
    void finishCell();
    bool mayClose();
    void askLeave();
    void print(bool button);
    void descriptionRule(const xbp::XbpPtr& editor);
    void amountRule(const xbp::XbpPtr& editor);
    Value drawingArea() const;
    // Ending: false when the save failed and the editor opens again on the kept work copy.
    bool finish();
    void reopen();

    std::string cAuf_, cDruck_, cAufS_, cAuf3temp_, cNt_ = "R";
    Value oDlg1_, nFontR_;
    int nOldArea_ = 1;
    xbp::XbpPtr oFocus_;
    double nV_ = 1;
    LoadedLines loaded_;
    bool lFlucht_ = false;
    LineEditing grid_;
    xbp::XbpPtr selector_, printButton_;
    VarCell nAnz_, nt_, nGS_;
};

}  // namespace zev::invoicing

// The invoice editor of one order (Rech3Eingabe): the order's lines are copied into the work
// copy r_<order>.dbf (work area 13), edited in a grid with running sums, printed from the
// unsaved copy, and written back into auftr with the article bookings and the invoice totals
// of the case when the user saves. The work copy file is the edit lock of the order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "invoicing/line_editing.h"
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

// The work copy name of an order number ("r_1234"), the edit lock of its invoices.
std::string invoiceCopyName(double order);
// Creates the file only when it does not exist (atomically); false when it exists.
bool createExclusively(const std::string& path);

class InvoiceEditor {
public:
    InvoiceEditor(std::string cAuf, Value oDlg1, Value nFontR, std::string cDruck);
    void run();

private:
    // Opening.
    void declareVariables(PrivateFrame& frame);
    bool takeLock();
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
    // Ending.
    void finish();
    void writeBack();
    void takeOffLoadedLines();
    void bookArticle(const std::string& number, double amountDm, double amountEur, int sign);

    std::string cAuf_, cDruck_, cAufS_, cAuf3temp_, cNt_ = "R";
    Value oDlg1_, nFontR_;
    int nOldArea_ = 1;
    xbp::XbpPtr oFocus_;
    double nV_ = 1;
    std::vector<uint32_t> a3_;
    struct Loaded {
        std::string article;
        double dm, eur;
    };
    std::vector<Loaded> loaded_;
    bool lFlucht_ = false;
    LineEditing grid_;
    xbp::XbpPtr selector_, printButton_;
    VarCell nAnz_, nt_, nGS_;
};

}  // namespace zev::invoicing

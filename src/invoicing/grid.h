// The window and the line grid shared by the invoice editor and the batch entry: a standard
// data-bound dialog (GuiStdDialog), a browse over the work copy (GuiBrowseDB) and its
// in-cell editable columns (AddColumns), whose writes go through WriteField so that the
// invoice editor's running sums follow every cell.
#pragma once

#include <memory>
#include <string>

#include "masks/ovdialog.h"
#include "platform/rt/value.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::invoicing {

// The window, created hidden: owner oDlg1's cargo, at (10, Int(30 nV)), Int(770 nV) x
// Int(500 nV); its focus goes to the browse held in *oBrowse whenever it gets the focus.
std::shared_ptr<masks::OVDialog> GuiStdDialog(const std::string& cTitle, const Value& oDlg1, double nV,
                                              const Value& nFontR, std::shared_ptr<Value> oBrowse);
// The browse over the current work area, created hidden, at (5, Int(5 nV)) with Int(760 nV)
// x Int(420 nV).
xbp::XbpBrowsePtr GuiBrowseDB(const xbp::XbpPtr& oParent, double nV);
// Adds the columns Art-Nr., Leistungs-Bezeichnung, Betrag, (Stck, Gesamt in quantity mode),
// EL/FL, Rg/NRg, Zeile bound to the current work area.
void AddColumns(const xbp::XbpBrowsePtr& oBrowse, bool quantity = false);
// The presentation list of every grid column with its heading and footer.
Value columnPresentation(const std::string& heading, const std::string& footer);
// Assigns xValue to the field reference cField ("(nA)->ZUGR_Z_ST", "FIELD->AUFTRNR") in the
// current work area under one record-lock attempt; in the invoice work copy the line is
// taken out of the running sums before and added again after. Answers xValue.
Value WriteField(const std::string& cField, const Value& xValue);
// The position that centres aSize in aRefSize.
Value CenterPos(const Value& aSize, const Value& aRefSize);

}  // namespace zev::invoicing

// The batch entry of invoice lines (StapelEingabe): lines for any number of orders are typed
// into one grid over the batch work copy auf5<n>.dbf (work area 14) and, when the user leaves
// with saving, posted into auftr and the invoice totals of their orders (batch posting). The
// order line lookup (StapAufSuch) shows the stored lines from the "~Such" button.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::invoicing {

void StapelEingabe(const std::string& cAuf, const Value& oDlg1, const Value& nFontR);
// The posting of the batch work copy in the current work area (14), all or nothing; the
// posted lines leave the copy. False when lines are left to post (the clerk was told): the
// posting failed and nothing was posted, or lines without order, of a missing order or of an
// order being edited were not posted and stay in the copy.
bool postBatch(const Value& oDlg1);
// The list of auftr positioned at the order cAuf; a pick gives its order number to the
// current batch line (when it has none) and to the order-number field oSle. Answers true.
bool StapAufSuch(const std::string& cAuf, const Value& oDlg1);
// The batch work copy's name for a time of day: "auf5" + seconds / 10, with "a", "b", ...
// appended while such a file exists; the file is created here (atomically).
std::string createBatchCopyName(long secondsSinceMidnight);

}  // namespace zev::invoicing

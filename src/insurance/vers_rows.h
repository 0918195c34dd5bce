// The routines of the insurance screen's push buttons that work on the current row of the
// work copy: the insurer lookup, new and removed entries.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// Takes an insurer from vers into the current work-copy row, searched by "VERSKZ" (code) or
// "NAME1" (part of the name). False for another search name or a cancelled replace question.
bool VersSuch(const Value& oDlg1, const std::string& cSuchFeld);
// Prepares the first empty row (or a new one) for an entry of the order; the focus goes to
// the code field.
bool VersNeu(const Value& oDlg1);
// Marks the current row removed after the user's Yes.
bool VersEntf(const Value& oDlg1);

}  // namespace zev

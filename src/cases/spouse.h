// The spouse dialog: Ehe fills the spouse fields of a case without spouse from the deceased's
// surname and address as the case window shows them, then Ehedialog opens the spouse form
// (rows 500-999 of the case mask) over the same record. Esc, F10, PgDn and Enter on a push
// button store every field and close.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// oDlg1: the case window's drawing area; nXsize, nYsize: the dialog's size. Answer true.
bool Ehe(const Value& oDlg1, int nXsize, int nYsize);
bool Ehedialog(const Value& oDlg1, const std::string& cTitle, int nXsize, int nYsize);

}  // namespace zev

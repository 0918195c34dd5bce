// The sheet value entry dialog of the character-printer sheet print: "Felder
// korrigieren/eingeben" shows one label and entry field for every text row, field row and
// expression row of work area "v", resolves field and expression rows to their current
// values on the way, and lets the user correct them before the sheet prints.
#pragma once

#include "platform/rt/value.h"

namespace zev::sheets {

// Shows the rows of `aBlatt` (sheet rows, changed in place) in a modal window owned by
// `oDlg1`. F10, PgDn or the close box take the corrections over and answer the rebuilt rows;
// Esc empties the list (the caller then prints nothing). Answers `aBlatt` itself.
// `cancelled`, when given, tells Esc apart from an accepted empty list.
Value BSEingabe(const Value& aBlatt, const Value& oDlg1, bool* cancelled = nullptr);

}  // namespace zev::sheets

// The case window: the program's main window and main event loop. It shows the current case
// of work area 1 in the case form (rows 0-499 of the case mask s_best), declares the
// variables that the button programs of the mask use, and handles its hot keys: Esc/F10 exit,
// Alt+D/Ctrl+D case sheet, Alt+F12 totals, F1 notes, Alt+X invoices, Alt+Y (KALDREX only),
// Alt+Z field values to the clipboard.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// Runs the window until the user confirms the exit (inside AppQuit) or a close event posted
// by the program ends its loop.
void CaseWindow(const std::string& cTitel);

namespace cases {
// Selects work area 1 and puts it on the case last worked on (cPubAuf), by its order number
// whatever index the table is on, or on its first case when there is none.
void positionOnLastCase();
// The Alt+Z text: each control's shown value (trailing blanks removed) behind CR LF.
std::string clipboardText(const Value& controls);
}  // namespace cases

}  // namespace zev

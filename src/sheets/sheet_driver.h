// The sheet print driver `BlattDRG`: declares the sheet variables, reads the printer table,
// the parameter rows and the sheet rows, resolves field rows and load-time expressions into
// text rows, shows the preview and runs the print job.
//
// The preview dialog and the print job are reached by name in the function registry
// ("BPreview", "BlattDruck"), so this library does not depend on the preview library.
// Without a registered "BPreview" the rows go straight to the print job.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::sheets {

// BlattDRG(cDatei, cTitle, oDlg1, nXsize, nYsize, cLPTSCR_Loc, cCP, nAnzahl, @nt): the grand
// total `nGS` after printing; NIL when the preview was left without printing, the sheet has
// no rows, or the sheet or printer table is missing.
Value BlattDRG(Args& a);

// Derives the print settings from the setting variables again: `nt` from `cNt`, `nAnz` from
// `cAnz` (the driver's copies argument when empty), offsets and pitches from `cPoffX`,
// `cPoffY`, `cPpS`, `cPpZ` when not empty. A pitch of 0 becomes the start-up value (47 a
// row, 25 a column). The preview calls it after each refresh of the parameter rows.
void deriveSheetSettings();

// The messages of a missing table.
std::string missingSheetText(const std::string& cDatei);
std::string missingPrinterTableText();

}  // namespace zev::sheets

// Helpers shared by the layout engine, the group printers, the print job and the preview
// rendering: the page change (segment mode: the next page segment; printer mode: the
// page-count row on the finished page and a new printer page), the page-count row, the
// number formats of printed amounts and the installation variant they depend on.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "sheets/sheet_canvas.h"

namespace zev::sheets {

// Ends the page: in segment mode closes the open segment, appends it to the page list and
// opens the next one; when printing draws the page-count row and starts a new printer page.
// Does not count the page.
void endPage(SheetCanvas& c);
// endPage and `nSeitNr` + 1.
void changePage(SheetCanvas& c);

// Draws the recorded page-count row (`aSeitZ`: pages, position, text, font) at a copy of
// its position when it holds a text and a font above 0; the position pair is left as it was.
void drawPageCountRow(SheetCanvas& c);

// True in the installation variant that formats amounts with the picture `cPicture`.
bool picturesAmounts();
// The fixed amount format: Str(Round(n, 2), 8, 2), eight asterisks when too wide.
std::string fixedAmount(double n);
// A printed number: Transform with `cPicture` in ZEV_RODOD.EXE, else the fixed amount format.
std::string amountText(const Value& n);

// Runs a sheet's question box owned by `oCB`.
int sheetConfirm(const std::string& text, const std::string& title);

}  // namespace zev::sheets

// The printer presentation space (`PrinterPS`, `DestroyDevice`) and the print job of a sheet
// (`BlattDruck`): the sheet laid out once per copy on the default printer, with the
// letterhead bitmap on each copy's first page and the page-count row on every page.
#pragma once

#include <string>
#include <vector>

#include "platform/gra/gra_types.h"
#include "platform/gra/pres_space.h"
#include "platform/rt/value.h"

namespace zev::sheets {

// A presentation space in 0.1 mm on a new printer object (the default printer when the name
// is empty), its page the printer's paper; nullptr when the printer cannot be opened.
gra::XbpPresSpacePtr PrinterPS(const std::string& cPrinterObjectName = {});
// Detaches and destroys the space's printer device; a space without device is left alone.
void DestroyDevice(const gra::XbpPresSpacePtr& ps);

// Prints the rows; returns `nGS`, or NIL when no printer could be opened.
Value BlattDruck(const Value& aBlatt, const Value& oDlg1, const std::string& cCP, const Value& aSchrift);

// The letterhead file a `cBriefKopf` setting names: trimmed, ".BMP" appended when it has no
// ".", reduced to a base name in the working directory; "" when the setting begins with "n"
// (no letterhead) or is no text.
std::string letterheadFile(const Value& cBriefKopf);

// Where a letterhead of `image` pixels stands, in the page units of a printer space whose
// origin is the lower left corner of the printable area: as large as the paper allows with
// the bitmap's proportions, at the top edge of the paper and centred across it, the
// paper's rectangle shifted by the printable origin as every other position of a print.
// The print job, the preview and the preview's own prints all use it. `paper` is a
// paper-size query (width, height, left, bottom, right, top).
gra::GraRect letterheadRect(const std::vector<double>& paper, QSize image);

// The message of a print without any printer.
std::string noPrinterText();

}  // namespace zev::sheets

// The character-grid print layer as the insurance printouts use it, called by name so that
// the printouts run wherever the print layer is registered.
#pragma once

#include "platform/rt/value.h"

namespace zev::insurance {

// True when the print layer is there; otherwise the user is told and nothing is printed.
bool printLayerReady();
void druckerAnW();
void sage(int nRow, int nCol, const Value& cSay);
// Ends the page of a one-page printout and the printout: a character printer ejects the
// page; on the Windows printer or PDF the end of the document ends the page, as a new page
// started there would come out empty.
void endPrintout();
// The layer writes to a character printer (a port), not to the Windows printer or PDF.
bool characterPrinter();

}  // namespace zev::insurance

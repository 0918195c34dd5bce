// The layout engine `Blatt_Aufbau`: walks the resolved rows of a sheet once, keeps the
// position, obeys the page codes, hands repeated groups to the group printers, prints the
// case note, keeps the totals and draws every text and value through `FdrG`. In segment mode
// (a canvas with an open segment) every page becomes a retained segment; otherwise pages
// end with a new page of the printer.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "sheets/sheet_canvas.h"

namespace zev::sheets {

void Blatt_Aufbau(SheetCanvas& c, const Value& aBlatt);

// Prints a note in lines of 60 characters, one row apart, starting one row below the
// position, at its column. A font of 0 prints nothing and does not move.
void MemoDruck(SheetCanvas& c, const std::string& cString, int nTFont);

}  // namespace zev::sheets

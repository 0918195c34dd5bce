// Filtered list sections (`RepDruck2G`): template rows printed for every record of a detail
// area that satisfies a condition, with a sum per template row.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "sheets/sheet_canvas.h"

namespace zev::sheets {

// Prints `aRep` for every record of `cArea` for which `cBedingung` (published in `cFilter`)
// is true; an empty condition passes every record. Returns the column sums: per template
// row the sum of its numbers (and texts reading as a number), or "D" once it gave a date.
// The area's earlier filter and record are put back.
Value RepDruck2G(SheetCanvas& c, const Value& aRep, const std::string& cNa, const std::string& cArea,
                 const std::string& cBedingung, const Value& aBlatt);

}  // namespace zev::sheets

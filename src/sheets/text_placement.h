// `FdrG`: draws one item of a sheet (a text, or a "%" horizontal or "|" vertical rule) at a
// row and column in one of the seven font slots, and moves the position pair behind it.
// Rows below 80 are text rows and columns (pitches `nPpZ`, `nPpS`, offsets `cPoffY`,
// `cPoffX`, measured from the upper edge of the printable area); from 80 on both numbers are
// device coordinates (0.1 mm from the lower left).
#pragma once

#include <string>

#include "platform/gra/gra_types.h"
#include "sheets/sheet_canvas.h"

namespace zev::sheets {

// The concatenation point of a text relative to its start; 0, 0 for a rule and for a font
// slot outside 1 to 7 (which draws nothing and leaves the position).
gra::GraPoint FdrG(SheetCanvas& c, const std::string& cText, int nFont);

// The compound font names of the fixed tables (slot 1 to 7).
std::string fixedDrawFont(int slot);
std::string fixedMeasureFont(int slot);

// Pitches in force: `nPpZ`, `nPpS`, the start-up values when 0.
double rowPitch();
double columnPitch();

}  // namespace zev::sheets

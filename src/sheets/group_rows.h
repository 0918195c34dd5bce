// The template rows of repeated groups and filtered list sections: their value for the
// current detail record, whether they take a place, and their position.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "sheets/sheet_canvas.h"

namespace zev::sheets {

// The row's value: `feld` evaluated as an expression when `bereich` is "v", else evaluated
// in the work area that `bereich` names (an area number or an alias); the selected area is
// the same afterwards. `feld` is converted to the Windows code page first when asked.
Value templateValue(const Value& row, bool toAnsi);

// Empty for the groups: a blank text, 0, an empty date, false or no value.
bool emptyGroupValue(const Value& v);

// Moves the position for a template row: a row that takes a place (a value that is not
// empty, or both fonts 0) goes to its row and column (below 1 relative); any other keeps the
// row and moves one column to the right.
void placeTemplateRow(SheetCanvas& c, const Value& row, const Value& value);

// Moves the position to a row's `zeile`/`spalte` (below 1 relative, else absolute).
void moveTo(SheetCanvas& c, double zeile, double spalte);

// The work area a group's `bereich` names: its number, or an alias; 0 when not open.
int groupArea(const std::string& cArea);

// The current case's order number as text of 6 places (`cAuf`).
std::string currentOrderText();

}  // namespace zev::sheets

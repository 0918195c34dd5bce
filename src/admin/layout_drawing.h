// The layout drawing of definition tables: the rows of a screen mask (`Zeichnen`) or of a
// sheet (`Zeichnen2`) as coloured boxes on a presentation space. Both walk the whole table
// of a work area with its notifications suspended and leave the record pointer where it was.
#pragma once

#include "platform/gra/pres_space.h"

namespace zev::admin {

// Draws the mask rows of work area nA whose position lies from nAnf to nEnd: field box and
// label box per row, rows after an area row shifted into that area. Returns true.
bool Zeichnen(gra::XbpPresSpace& oPS, int nA, double nAnf = 0, double nEnd = 999);

// Draws the sheet rows of work area nA as boxes on a grid of 2.5 x 3.625 units per column
// and row, keeping the running row and column in the variables nZei and nSpa (row 0,
// column 0 when they do not exist yet). Returns true.
bool Zeichnen2(gra::XbpPresSpace& oPS, int nA);

}  // namespace zev::admin

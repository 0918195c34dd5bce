// The case search: Suchen asks for an order number or a search text behind a key letter and
// brings work area 1 (the case on screen) to the case found; BestSuch is the list of cases
// positioned at the nearest match, from which the user picks one.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// oDlg1: the calling screen's drawing area; nXsize, nYsize: the prompt's size. aData1 is not
// used. Work area 1 must be current.
void Suchen(const Value& oDlg1, const Value& aData1, int nXsize, int nYsize);
// The chosen case's order number as six characters, or cAuf unchanged after Esc.
std::string BestSuch(const std::string& cSuch, const std::string& cAuf, const Value& oDlg1);

}  // namespace zev

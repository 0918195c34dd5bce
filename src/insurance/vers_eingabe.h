// VersEingabe: edits the insurance entries of one order on a work copy and, when the user
// saves, writes them back into vv and stores the new insurance sum and balance in the case.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// cAuf: the order number right-aligned in 6 characters (the case current in work area 1);
// oDlg1: the calling window's drawing area.
void VersEingabe(const std::string& cAuf, const Value& oDlg1);

}  // namespace zev

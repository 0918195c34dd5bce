// Insertion and removal of a row of a definition table by rewriting the table: definition
// tables are read in record order, so a row can only come between two others when the whole
// table is written again. Works on the table of the current work area, which must be open
// exclusively (the table is emptied and refilled).
#pragma once

#include "platform/rt/value.h"

namespace zev::admin {

// Inserts a blank row before the current row (lDel false) or removes it (lDel true). An
// inserted row of a table with a position field gets the current row's position minus 1.
// Every record is taken once, in physical order; records marked deleted are dropped; one
// blank row is left at the end. On a table not open exclusively it changes nothing and says
// so. Returns true.
bool FESatzEinfg(bool lDel = false);
// The same for the form directory.
bool FVSatzEinfg(bool lDel = false);

// The field values of the current record of the current work area, in field order.
Value FESatzLese();
Value FVSatzLese();

}  // namespace zev::admin

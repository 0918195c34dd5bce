// Line insertion and removal in the exclusive, unindexed work copies of the invoice editor
// and the batch entry: the table is read into memory, a blank line put before the current
// one (or the current one left out), the table emptied and written back with line numbers
// by position. In the invoice work copy the running sums are rebuilt in the same pass.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::invoicing {

// lDel true removes the current line, else a blank line is inserted before it. Answers true.
bool R3TSatzEinfg(bool lDel = false);
// The field values of the current record, in field order.
Value R3TSatzLese();
// The highest line number two characters hold.
constexpr uint32_t kLastLineNumber = 99;
// The line number of a row: the record number right-aligned in two characters; a row past
// the 99th has no number that fits and gets none.
std::string lineNumberText(uint32_t recno);

}  // namespace zev::invoicing

// The insurance work copy of one order: the file v_<order>.dbf in work area 12 whose
// existence keeps a second insurance screen away from the order, the loading of the order's
// entries from vv, and the write-back into vv with the new totals of the case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rt/error.h"
#include "platform/rt/value.h"

namespace zev::insurance {

// The kinds of work-copy rows (fields of vv).
bool isBlank(const Value& v);
// Order number 0, or insurer code and first name line both empty.
bool isEmptyRow(int area);
// Its line number begins with "*".
bool isRemovedRow(int area);
// The row holds an insurer: a code that is not blank and begins neither with "LEER" nor
// "----", and a first name line. A code alone is what was typed into the row, no insurer.
bool holdsInsurer(int area);
// The row names an addressee: a first name line, and it is not removed. Only such rows are
// kept at saving and printed as forms.
bool hasAddressee(int area);
// The line number a row receives: its number without leading blanks; rows past the 99th
// keep an empty line number (two characters cannot hold them, and "*" marks removal).
std::string lineNumberText(uint32_t n);

// The order number of the case current in work area 1 (0 when there is none).
double currentOrder();
// "v_" + that order number without leading blanks.
std::string workCopyAlias();

// A write that failed while the entries of the current order stand in the work copy: told as
// one of the order's insurance entries (true; the screen goes on with what it holds), or
// another error (false), which the caller passes on.
bool toldWriteFailure(const RtError& e, const Value& owner);

// Creates the copy with the structure of vv and opens it exclusively in area 12, in one step;
// waits at the lock message while another workstation holds it (start::takeWorkCopy: a
// leftover nobody holds is erased and taken). True when taken; Esc gives up (false).
bool takeWorkCopyLock(const std::string& file, const Value& oDlg1);

// Asked before the copy is saved: true while its name still leads to the copy in area 12;
// else (taken by another workstation) the clerk is told the entries are edited elsewhere and
// nothing is to be stored (false).
bool workCopyStillHeld(const Value& owner);

// Loads the order's entries into the copy taken in area 12; returns the vv record numbers of
// the loaded entries, ascending.
std::vector<uint32_t> loadWorkCopy(const std::string& cAuf);
// Appends empty rows until the copy holds 10.
void fillUpWorkCopy();
// Writes the copy back into vv and the sum and balance into the case, all or nothing, and
// closes the copy. False when the save failed and the clerk was told: nothing was changed
// and the copy, still open, holds the entries (without its empty rows, or some of them when
// a write of the copy failed).
bool saveWorkCopy(const std::string& cAuf, const std::vector<uint32_t>& aV, const Value& owner = {});

}  // namespace zev::insurance

// The running sums of the invoice editor (nSumme0 main invoice, nSumme1 own services,
// nSumme2 outside services, nSumme3 supplementary invoices, nSumme the grand total) over
// the lines of its work copy, and the storing of an invoice's total in the case record.
// The sums are declared by the editor and kept in exact cents.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::invoicing {

// Takes the current line of work area nA out of the running sums and shows each sum it changed.
void R3TSummenVor(int nA);
// Adds it again and shows each sum it changed; unless showTotal is false the grand total is
// recomputed and shown too.
void R3TSummenNach(int nA, bool showTotal = true);
// All five sums from zero over every line of work area nA (the record pointer is kept).
void recomputeSums(int nA);
// Shows all five sums in their fields.
void showAllSums();
// The display form: right-aligned in 8 characters with 2 decimals, else 8 asterisks.
std::string sumText(double v);
// True when a sum lies above 99,999.99 (the limit of a save).
bool sumsOverLimit();

// Stores the total nGS of invoice nt (0-3) in the case record of work area 1 with its
// other-currency twin, and recomputes the invoice sum and the balance with their twins.
// nGS NIL writes nothing. Answers true.
bool Rechbetr(int nt, const Value& nGS, const Value& oDlg1);

}  // namespace zev::invoicing

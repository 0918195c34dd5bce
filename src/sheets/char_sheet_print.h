// `BlattDR_`: prints a sheet on a character printer (HP PCL positions and font escapes from
// the printer table's first record), after the user corrected the parameter values and the
// sheet's values in the value entry dialog; or, in mode "S", lists its rows into the print
// file "blattdr.txt". No preview.
#pragma once

#include "platform/rt/value.h"

namespace zev::sheets {

// BlattDR_(cDatei, cTitle, oDlg, nXsize, nYsize, cLPTSCR, cCP, @nAnz, @nt): the grand total
// nGS after printing or listing; NIL when the user cancelled a dialog or the sheet or the
// printer table is missing. nAnz receives the copies asked for, nt the invoice number.
Value BlattDR_(Args& a);

}  // namespace zev::sheets

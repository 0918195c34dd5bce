// The sheet variables that the print driver declares for the preview, the layout and the
// expressions of sheet and parameter rows.
#pragma once

#include "platform/rt/vars.h"

namespace zev::sheets {

// Declares the driver's variables in `frame` with their initial values; the totals that a
// calling screen may hold already (nGS, nS1..nS5, nGSN, nGRSA, nGRS, nSv and their twins
// except nMSumh, nGSAh) are set to 0 by assignment, so the caller's variable is used.
void declareSheetVariables(PrivateFrame& frame);

// Sets nISum and cISum from the numeric inputs i11 .. i30.
void sumNumericInputs();

}  // namespace zev::sheets

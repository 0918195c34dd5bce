// RunDosWin runs a procedure written for a character screen inside a modal text-console
// window (80 x 25 characters filling the desktop's width) and returns when the procedure
// returns. ScreenCenter computes (and optionally sets) the position that centres a window
// in its parent.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// `cProc` is looked up in the function registry and called with optP1 .. optP5 (the
// arguments passed). aWinSize and aWinPos are accepted and have no effect.
void RunDosWin(const Value& oOwner, const std::string& cProc, const Value& aWinSize,
               const Value& aWinPos, const Value& cTitle, const Args& optP);

// {x, y}: exact halves of the differences between parent and window size.
Value ScreenCenter(const Value& oXbp, bool lSet = false);

}  // namespace zev

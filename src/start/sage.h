// Sage(nRow, nCol, cSay): positioned output of the character-grid print layer. The print
// layer replaces the writer when it is built; until then the stand-in here writes to the
// text console in output mode "S" and leaves every other mode to the print layer.
#pragma once

#include <functional>

#include "platform/rt/value.h"

namespace zev {

void Sage(const Value& nRow, const Value& nCol, const Value& cSay);

using SageWriter = std::function<void(const Value& nRow, const Value& nCol, const Value& cSay)>;
// Installs the writer Sage uses; an empty function restores the stand-in. Returns the
// previous writer (empty when the stand-in was in use).
SageWriter setSageWriter(SageWriter writer);

namespace start {
// The stand-in: with cLPTSCR = "S" moves the console position to (nRow, nCol) and writes
// the value's text there; other modes write nothing.
void sageOnConsole(const Value& nRow, const Value& nCol, const Value& cSay);
}  // namespace start

}  // namespace zev

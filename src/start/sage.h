// Sage(nRow, nCol, cSay): positioned output of the character-grid print layer. The print
// layer of sheet printing installs its writer when it registers; without it (a program or
// test without sheet printing) the writer here writes to the text console in output mode
// "S" and leaves every other mode alone.
#pragma once

#include <functional>

#include "platform/rt/value.h"

namespace zev {

// Answers what the writer answers (the pen position after a text drawn in printer mode).
Value Sage(const Value& nRow, const Value& nCol, const Value& cSay);

using SageWriter = std::function<Value(const Value& nRow, const Value& nCol, const Value& cSay)>;
// Installs the writer Sage uses; an empty function restores the console writer. Returns the
// previous writer (empty when the console writer was in use).
SageWriter setSageWriter(SageWriter writer);

namespace start {
// The console writer: with cLPTSCR = "S" moves the console position to (nRow, nCol) and writes
// the value's text there; other modes write nothing.
void sageOnConsole(const Value& nRow, const Value& nCol, const Value& cSay);
}  // namespace start

}  // namespace zev

// PButtProg: runs a ButtonProgram, the program text of a mask push button.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::masks {

// Declares cT for what it runs. A text beginning exactly with "{" is compiled to a code block
// that is run without arguments; any other text is evaluated as an expression (held in cT
// meanwhile). The result is not used; answers true. Only cButtProg is used.
bool PButtProg(const Value& oDlg1, const std::string& cButtProg, const Value& cCaption = {},
               const Value& aData = {}, const Value& nFont = {});

}  // namespace zev::masks

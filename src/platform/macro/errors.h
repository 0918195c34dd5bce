// Run-time errors raised by the expression compiler, the evaluator and the standard
// functions: classic subcodes, German descriptions, the operation and the expression text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/error.h"
#include "platform/rt/value.h"

namespace zev::macro {

// Syntax error in `text` (EG_SYNTAX); `what` says what was wrong.
[[noreturn]] void syntaxError(std::string_view text, std::string_view what);
// Argument error (EG_ARG) of an operator or function, e.g. 1081 for "C" + 1.
[[noreturn]] void argError(int subCode, std::string_view operation, std::vector<Value> args,
                           std::string_view expr = {});
// Array access out of range (EG_BOUND 1132 read / 1133 write).
[[noreturn]] void boundError(int subCode, std::vector<Value> args, std::string_view expr);
// Unknown variable (EG_NOVAR 1003), alias (EG_NOALIAS 1002), function (EG_NOFUNC 1001).
[[noreturn]] void noVariable(std::string_view name, std::string_view expr = {});
[[noreturn]] void noAlias(std::string_view alias, std::string_view expr = {});
[[noreturn]] void noFunction(std::string_view name, std::string_view expr = {});
// A message sent to a value that is no object (EG_NOMETHOD 1004).
[[noreturn]] void notAnObject(std::string_view message, const Value& v, std::string_view expr);
// Zero division (1340 for /, 1341 for % and Mod): handed to the global error handler, which
// may substitute a value (the classic default handler gives 0); without one it is thrown.
Value zeroDivision(int subCode, std::string_view operation, std::vector<Value> args,
                   std::string_view expr = {});

// Fills in the expression of an error raised below it when none is set yet, so the message
// names the innermost text that failed.
void attachExpression(RtError& e, std::string_view expr);

}  // namespace zev::macro

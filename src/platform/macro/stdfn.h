// Internals of the standard function library: the registration of each group and the
// argument helpers the functions share.
#pragma once

#include <string>
#include <string_view>

#include "platform/macro/errors.h"
#include "platform/macro/limits.h"
#include "platform/rt/functions.h"
#include "platform/rt/value.h"

namespace zev::macro::stdfn {

void registerNumberFunctions();
void registerStringFunctions();
void registerMemoFunctions();
void registerDateFunctions();
void registerArrayFunctions();
void registerMiscFunctions();
void registerFileFunctions();
void registerSetFunctions();

// Registers a builtin under its classic name.
inline void def(std::string_view name, NativeFn fn) { Functions::add(name, std::move(fn), FunctionKind::Builtin); }

// Argument i must have the type letter `type` (C N D L A B O); else an argument error with
// the function's subcode, naming the function.
const Value& need(const Args& a, size_t i, char type, int subCode, const char* fn);
// Optional numeric argument: the default when not passed or NIL.
double optNum(const Args& a, size_t i, double def);
// Optional string argument: the default when not passed or not a string.
std::string optStr(const Args& a, size_t i, std::string def);
// Optional logical argument.
bool optBool(const Args& a, size_t i, bool def);
// An integer from a number argument, truncated toward zero and kept in int range.
long long toCount(double n);

// The limits of what the functions build (limits.h).
using macro::checkElements;
using macro::checkLength;
using macro::kMaxBuiltLength;
using macro::kMaxDecimals;
using macro::kMaxElements;

}  // namespace zev::macro::stdfn

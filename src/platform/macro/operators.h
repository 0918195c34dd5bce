// The operators of the expression language on values, with classic type rules, result
// attributes (width/decimals) and error subcodes. Also used by standard functions that
// compare like "=" (AScan).
#pragma once

#include <string_view>

#include "platform/rt/value.h"

namespace zev::macro {

enum class ArithOp { Add, Sub, Mul, Div, Mod, Pow };
enum class RelOp { Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains };

// `expr` is the text of the failing expression for error messages.
Value arith(ArithOp op, const Value& a, const Value& b, std::string_view expr = {});
bool relation(RelOp op, const Value& a, const Value& b, std::string_view expr = {});
// Unary minus: keeps the decimals, resets the width (error 1080 for a non-number).
Value negate(const Value& a, std::string_view expr = {});
// ++ / --: numbers and dates (errors 1086 / 1087).
Value increment(const Value& a, bool up, std::string_view expr = {});

// String comparison of "=", "<" ... under SET EXACT off/on: <0, 0 or >0 (bytes unsigned).
int compareStrings(std::string_view a, std::string_view b, bool exact);
// "=" without errors: values of different types (or arrays, blocks, objects) are unequal.
bool softEquals(const Value& a, const Value& b);

const char* opText(ArithOp op);
const char* opText(RelOp op);

}  // namespace zev::macro

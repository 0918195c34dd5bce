// Run-time expressions: compile a text once (cached by the text), evaluate it many times.
// Names resolve as classic xBase: a bare name is a field of the current work area first,
// then a dynamic variable (platform/rt/vars.h); tables are reached through rt/hooks.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/rt/block.h"
#include "platform/rt/value.h"

namespace zev::macro {

class Expr;  // compiled expression (opaque)
using ExprPtr = std::shared_ptr<const Expr>;

// Compiles an expression or expression list; syntax errors are RtError (genCode EG_SYNTAX)
// naming the text. Results are cached by text. The first call registers the standard
// functions. Field names reach TableHooks upper-cased.
ExprPtr compile(std::string_view text);
// Evaluates a compiled expression.
Value eval(const ExprPtr& e);
// Compile (cached) and evaluate.
Value eval(std::string_view text);
// Assigns to the target an expression text names (a variable, a field, alias->field,
// &(...)): "&(name) := v". Unlike ":=" in an expression, a bare name that is a field of
// the current area writes that field.
void assign(std::string_view targetText, const Value& v);
// A block from a text: "{|a,b| ...}" gives that block; any other expression gives a block
// without parameters that evaluates it.
BlockPtr compileBlock(std::string_view text);
// Type(cExpr) of classic xBase: "C", "N", ..., "U", "UE", "UI".
std::string typeOf(std::string_view text);
// Registers the standard functions in the function registry (idempotent).
void registerStandardFunctions();

// AppName(), NationMsg(), SetLocale items and the "?" display form: see stdlib.h.

}  // namespace zev::macro

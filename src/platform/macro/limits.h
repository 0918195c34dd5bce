// Limits of what expressions build: longer strings and larger arrays (all dimensions
// together) are a run-time error rather than an exhausted memory. The string functions, the
// array functions and the operators keep to the same limits. Long strings are shared between
// copies (rt/value.h), and all of them together stay within a budget: a stored expression
// that builds one distinct long string after the other ends with an error, not with the
// machine's memory.
#pragma once

#include <cstddef>

namespace zev {
struct ErrorInfo;
}

namespace zev::macro {

constexpr size_t kMaxBuiltLength = 64u << 20;
constexpr long long kMaxElements = 1LL << 24;
// The most decimals a number carries (Val() of a long text, Round()); a double has no
// digits beyond them.
constexpr int kMaxDecimals = 254;

// The bytes all long strings of the process may hold together.
constexpr size_t kDefaultTextBudget = size_t(1) << 30;

// EG_STROVERFLOW 1233 "Zeichenkette zu lang" naming `fn` when n exceeds kMaxBuiltLength;
// EG_MEM 1235 "Speichergrenze für Zeichenketten erreicht" when a long string of n bytes more
// would take the long strings past the budget.
void checkLength(size_t n, const char* fn);
// EG_MEM 1235 when the long strings are past the budget: the evaluator asks it after every
// function call, so that no function builds string after string beyond it.
void checkTextBudget(const char* fn);
// Sets the budget (tests set a small one); returns the one before.
size_t setTextBudget(size_t bytes);
// EG_LIMIT 1234 "Array zu groß" naming `fn` when n exceeds kMaxElements.
void checkElements(long long n, const char* fn);

// True for an error of one of these bounds or of the evaluator's nesting and recursion bounds
// (EG_COMPLEXITY 1260, 1261): the expression that met it is given up, and whoever ran it can
// go on.
bool isBoundError(const ErrorInfo& e);

}  // namespace zev::macro

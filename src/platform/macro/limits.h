// Limits of what expressions build: longer strings and larger arrays (all dimensions
// together) are a run-time error rather than an exhausted memory. The string functions, the
// array functions and the operators keep to the same limits. Long strings are shared between
// copies (rt/value.h), and all of them together stay within a budget: a stored expression
// that builds one distinct long string after the other ends with an error, not with the
// machine's memory. The arrays of the process likewise stay within a budget of their own, so
// that arrays built one after the other in a loop end with an error too; and a memory the
// system refuses anyway inside an evaluation is a run-time error of the evaluation.
#pragma once

#include <cstddef>
#include <new>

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
// The bytes all arrays of the process may hold together.
constexpr size_t kDefaultArrayBudget = size_t(1) << 30;

// EG_STROVERFLOW 1233 "Zeichenkette zu lang" naming `fn` when n exceeds kMaxBuiltLength;
// EG_MEM 1235 "Speichergrenze für Zeichenketten erreicht" when a long string of n bytes more
// would take the long strings past the budget.
void checkLength(size_t n, const char* fn);
// EG_MEM 1235 when the long strings are past their budget, EG_MEM 1236 "Speichergrenze für
// Arrays erreicht" when the arrays are past theirs: the evaluator asks it after every
// function call, so that no function builds string after string, or array after array,
// beyond them.
void checkBudgets(const char* fn);
// EG_MEM 1236 when `n` more array elements would take the arrays past their budget.
void checkArrayBudget(size_t n, const char* fn);
// Set the budgets (tests set small ones); return the one before.
size_t setTextBudget(size_t bytes);
size_t setArrayBudget(size_t bytes);
[[noreturn]] void outOfMemory(const char* fn);
// Runs an evaluation step; a memory the system refuses (std::bad_alloc) becomes the run-time
// error EG_MEM 1237 "Nicht genug Speicher für den Ausdruck" naming `fn`.
template <class F>
auto withinMemory(const char* fn, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        outOfMemory(fn);
    }
}
// EG_LIMIT 1234 "Array zu groß" naming `fn` when n exceeds kMaxElements.
void checkElements(long long n, const char* fn);

// True for an error of one of these bounds or of the evaluator's nesting and recursion bounds
// (EG_COMPLEXITY 1260, 1261): the expression that met it is given up, and whoever ran it can
// go on.
bool isBoundError(const ErrorInfo& e);

}  // namespace zev::macro

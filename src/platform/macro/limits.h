// Limits of what expressions build: longer strings and larger arrays (all dimensions
// together) are a run-time error rather than an exhausted memory. The string functions, the
// array functions and the operators keep to the same limits. Long strings are shared between
// copies (rt/value.h); all long strings and all arrays of the process together stay within
// one budget, so that a stored expression that builds one distinct string or array after the
// other ends with an error, not with the machine's memory. The budget is at most what the
// process can still get (its address-space and data limits, the memory the system has
// available), with room left for the program itself; and a memory the system refuses anyway
// inside an evaluation is a run-time error of the evaluation.
#pragma once

#include <cstddef>
#include <new>

namespace zev::macro {

constexpr size_t kMaxBuiltLength = 64u << 20;
constexpr long long kMaxElements = 1LL << 24;
// The most decimals a number carries (Val() of a long text, Round()); a double has no
// digits beyond them.
constexpr int kMaxDecimals = 254;

// The bytes all long strings and all arrays of the process may hold together, at most.
constexpr size_t kDefaultMemoryBudget = size_t(1) << 30;

// What the long strings and the arrays of the process hold together now.
size_t heldBytes();
// The budget in force: the one set, or less when the process can get less. What the process
// can get is measured once, when first asked.
size_t memoryBudget();
// EG_STROVERFLOW 1233 "Zeichenkette zu lang" naming `fn` when n exceeds kMaxBuiltLength;
// EG_MEM 1235 "Speichergrenze für Zeichenketten erreicht" when a long string of n bytes more
// would take what is held past the budget.
void checkLength(size_t n, const char* fn);
// When what is held is past the budget: EG_MEM 1235 when the long strings hold more of it,
// EG_MEM 1236 "Speichergrenze für Arrays erreicht" when the arrays do. The evaluator asks it
// after every function call, so that no function builds string after string, or array after
// array, beyond it.
void checkBudgets(const char* fn);
// EG_MEM 1236 when `n` more array elements would take what is held past the budget.
void checkArrayBudget(size_t n, const char* fn);
// Sets the budget (tests set small ones); returns the one set before.
size_t setMemoryBudget(size_t bytes);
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

}  // namespace zev::macro

// Limits of what expressions build: longer strings and larger arrays (all dimensions
// together) are a run-time error rather than an exhausted memory. The string functions, the
// array functions and the operators keep to the same limits.
#pragma once

#include <cstddef>

namespace zev::macro {

constexpr size_t kMaxBuiltLength = 64u << 20;
constexpr long long kMaxElements = 1LL << 24;
// The most decimals a number carries (Val() of a long text, Round()); a double has no
// digits beyond them.
constexpr int kMaxDecimals = 254;

// EG_STROVERFLOW 1233 "Zeichenkette zu lang" naming `fn` when n exceeds kMaxBuiltLength.
void checkLength(size_t n, const char* fn);
// EG_LIMIT 1234 "Array zu groß" naming `fn` when n exceeds kMaxElements.
void checkElements(long long n, const char* fn);

}  // namespace zev::macro

#include "platform/macro/limits.h"

#include "platform/base/cp850.h"
#include "platform/rt/error.h"
#include "platform/rt/value.h"

#include <atomic>

namespace zev::macro {

using namespace zev::literals;

namespace {
std::atomic<size_t> textBudget{kDefaultTextBudget};
std::atomic<size_t> arrayBudget{kDefaultArrayBudget};

[[noreturn]] void arraysFull(const char* fn) {
    throwError(EG_MEM, 1236, "Speichergrenze für Arrays erreicht"_cp, fn);
}
}

void checkLength(size_t n, const char* fn) {
    if (n > kMaxBuiltLength) throwError(EG_STROVERFLOW, 1233, "Zeichenkette zu lang", fn);
    if (n >= kSharedTextFrom && sharedTextBytes() + n > textBudget.load())
        throwError(EG_MEM, 1235, "Speichergrenze für Zeichenketten erreicht"_cp, fn);
}

void checkBudgets(const char* fn) {
    if (sharedTextBytes() > textBudget.load(std::memory_order_relaxed))
        throwError(EG_MEM, 1235, "Speichergrenze für Zeichenketten erreicht"_cp, fn);
    if (arrayBytes() > arrayBudget.load(std::memory_order_relaxed)) arraysFull(fn);
}

void checkArrayBudget(size_t n, const char* fn) {
    const size_t budget = arrayBudget.load(std::memory_order_relaxed);
    const size_t held = arrayBytes();
    if (held > budget || (budget - held) / sizeof(Value) < n) arraysFull(fn);
}

size_t setTextBudget(size_t bytes) { return textBudget.exchange(bytes); }

size_t setArrayBudget(size_t bytes) { return arrayBudget.exchange(bytes); }

void checkElements(long long n, const char* fn) {
    if (n > kMaxElements) throwError(EG_LIMIT, 1234, "Array zu groß"_cp, fn);
}

bool isBoundError(const ErrorInfo& e) {
    switch (e.subCode) {
        case 1233: return e.genCode == EG_STROVERFLOW;
        case 1234: return e.genCode == EG_LIMIT;
        case 1235: case 1236: case 1237: return e.genCode == EG_MEM;
        case 1260: case 1261: return e.genCode == EG_COMPLEXITY;
        default: return false;
    }
}

void outOfMemory(const char* fn) { throwError(EG_MEM, 1237, "Nicht genug Speicher für den Ausdruck"_cp, fn); }

}  // namespace zev::macro

#include "platform/macro/limits.h"

#include "platform/base/cp850.h"
#include "platform/rt/error.h"
#include "platform/rt/value.h"

#include <atomic>

namespace zev::macro {

using namespace zev::literals;

namespace {
std::atomic<size_t> textBudget{kDefaultTextBudget};
}

void checkLength(size_t n, const char* fn) {
    if (n > kMaxBuiltLength) throwError(EG_STROVERFLOW, 1233, "Zeichenkette zu lang", fn);
    if (n >= kSharedTextFrom && sharedTextBytes() + n > textBudget.load())
        throwError(EG_MEM, 1235, "Speichergrenze für Zeichenketten erreicht"_cp, fn);
}

void checkTextBudget(const char* fn) {
    if (sharedTextBytes() > textBudget.load(std::memory_order_relaxed))
        throwError(EG_MEM, 1235, "Speichergrenze für Zeichenketten erreicht"_cp, fn);
}

size_t setTextBudget(size_t bytes) { return textBudget.exchange(bytes); }

void checkElements(long long n, const char* fn) {
    if (n > kMaxElements) throwError(EG_LIMIT, 1234, "Array zu groß"_cp, fn);
}

bool isBoundError(const ErrorInfo& e) {
    switch (e.subCode) {
        case 1233: return e.genCode == EG_STROVERFLOW;
        case 1234: return e.genCode == EG_LIMIT;
        case 1235: return e.genCode == EG_MEM;
        case 1260: case 1261: return e.genCode == EG_COMPLEXITY;
        default: return false;
    }
}

}  // namespace zev::macro

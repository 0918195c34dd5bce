#include "platform/macro/limits.h"

#include "platform/base/cp850.h"
#include "platform/rt/error.h"

namespace zev::macro {

using namespace zev::literals;

void checkLength(size_t n, const char* fn) {
    if (n > kMaxBuiltLength) throwError(EG_STROVERFLOW, 1233, "Zeichenkette zu lang", fn);
}

void checkElements(long long n, const char* fn) {
    if (n > kMaxElements) throwError(EG_LIMIT, 1234, "Array zu groß"_cp, fn);
}

}  // namespace zev::macro

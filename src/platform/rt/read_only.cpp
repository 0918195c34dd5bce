#include "platform/base/cp850.h"
#include "platform/rt/read_only.h"

#include "platform/rt/error.h"

namespace zev {

using namespace zev::literals;

void requireChangesAllowed(const std::string& operation, const std::string& fileName) {
    if (!ReadOnlyEvaluation::active()) return;
    throwError(EG_UNSUPPORTED, 1099,
               "Im Indexschlüssel sind Änderungen an Tabellen, Arbeitsbereichen, Dateien und Ausgaben nicht erlaubt"_cp,
               operation, {}, fileName);
}

}  // namespace zev

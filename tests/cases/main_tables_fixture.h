// The main tables of a test directory, with the engine, the standard functions and the
// settings the start sets up, opened in their work areas as the start leaves them.
#pragma once

#include <utility>
#include <vector>

#include "../start/crash_harness.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "start/currency_names.h"

namespace zev::cases::test {

// Indexes built and the main tables opened as after the start, EUR primary, deleted
// records hidden.
inline void openMainTablesAsStartedInEuro() {
    rdd::installTableEngine();
    macro::registerStandardFunctions();
    resetSettings();
    settings().deleted = true;
    start::bindCurrencyFieldNames("E");
    zev::test::buildMainIndexes();
    zev::test::openMainTablesAsStarted();
}

// Appends a record to the table of work area `area` with the fields given.
inline void put(int area, const std::vector<std::pair<const char*, Value>>& fields) {
    rdd::WorkArea& a = rdd::workspace().area(area);
    a.append();
    for (const auto& [name, v] : fields) a.fieldPut(a.fieldPos(name), v);
    a.commit();
}

}  // namespace zev::cases::test

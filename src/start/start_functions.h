// Registers every public function of the start-up subsystem in the function registry, so
// that button programs and run-time expressions can call them. Calling it again changes
// nothing.
#pragma once

namespace zev::start {

void registerFunctions();

}  // namespace zev::start

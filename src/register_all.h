// Registers every library of the program in the function registry, in the order the program
// needs. The executable, the end-to-end tests and the benchmarks share it.
#pragma once

namespace zev {

void registerEverything();

}  // namespace zev

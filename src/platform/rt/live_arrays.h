// The arrays alive in the process, listed in AddressSanitizer builds only: a leak check can
// then tell the arrays that hold themselves (reference counting never frees them, by design)
// from memory that was really lost. The list keeps the addresses where LeakSanitizer does not
// take them for references, so a lost array is still reported.
#pragma once

#include <vector>

namespace zev {

class Array;

// The arrays alive now; always empty in a build without AddressSanitizer.
std::vector<const Array*> liveArrays();

}  // namespace zev

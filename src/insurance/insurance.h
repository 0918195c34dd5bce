// The insurance entries of an order (VersEingabe) with the insurer lookup, new
// and removed entries and the mask class VersFF; the insurance printouts; the letter and the
// envelope to an address; the insurer register.
#pragma once

namespace zev::insurance {

// Registers every routine and class of the subsystem in the function registry.
void registerFunctions();

}  // namespace zev::insurance

// The address pick into the case: KVWAdressen copies an entry of the address register (vers,
// work area 5), picked in a list positioned at a code, into four case fields named by the
// caller, and, for the price-terms variant, into the deceased's or the client's fields; the
// code "W" needs no list ("zu Hause" at the deceased's address). Ansprech makes the spouse
// the client of the case.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// cFAdr0 .. cFAdr3: fields of the work area current at the call; a name the table lacks is
// skipped. oDlg1: the case window's drawing area.
void KVWAdressen(const std::string& cVerskz, const Value& oDlg1, const std::string& cFAdr0,
                 const std::string& cFAdr1, const std::string& cFAdr2, const std::string& cFAdr3);
// false when the user declined; NIL otherwise.
Value Ansprech(const Value& oDlg1, const Value& nXehe, const Value& nYehe);

}  // namespace zev

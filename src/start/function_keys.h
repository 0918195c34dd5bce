// Function-key assignment: a text put on a function key, so that pressing the key while a
// text-mode wait reads the keyboard types the text. The case window puts the order number
// of the case shown last on F9 this way.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// __SETFUNCTION(nFKey, cString) in the function registry (a leading double underscore is
// reserved in C++). nFKey 1..10 names F1..F10, whose text-mode numbers are 28 and -1..-9.
// Answers the action the key had before, NIL when none.
Value SetFunction(int nFKey, const std::string& cString);

}  // namespace zev

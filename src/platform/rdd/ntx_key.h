// Key bytes of numeric index keys: the number's text (formatted like the field: right-aligned,
// key size wide, key decimals) with leading blanks as '0'; a negative number has its '-' as
// '0' and every digit d as 0x2C - d, so all negatives sort before zero and among themselves
// by value. Character and date keys are stored as their text.
#pragma once

#include <string>
#include <string_view>

namespace zev::rdd {

// From the Str()-like text of the number.
std::string ntxNumericKey(std::string_view text);
// The same on n bytes of text in place.
void ntxNumericKeyInPlace(char* text, size_t n);
// Back to the plain number text ("-12.50"); for reading foreign indexes and tests.
std::string ntxNumericText(std::string_view key);

}  // namespace zev::rdd

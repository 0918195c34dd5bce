// Number formatting and parsing of the classic runtime: Str(), StrZero(), Val(), Round().
// Numbers show about 16 significant digits; further digits print as 0. Rounding is half
// away from zero on the decimal value (0.55 -> 0.6), never on binary artefacts.
#pragma once

#include <string>
#include <string_view>

namespace zev {

// Round(v, dec): half away from zero; a negative dec rounds to tens, hundreds ...
double roundHalfAway(double v, int dec);

// Str(v, width, dec): `width` is the whole text (sign, digits, point, decimals), `dec` the
// decimals (a negative dec counts as 0). Right-aligned; when it does not fit, a leading
// "0" before the point is dropped (".50"), and if it still does not fit the result is
// `width` asterisks. width < 1 gives "".
std::string strN(double v, int width, int dec);

// Str(v) without explicit width: `width` and `dec` are the display attributes a numeric
// value carries (width = the whole Str() width as for strN: 10 integer positions plus
// point and decimals for computed values, the field width for field values). Under SET
// FIXED the value's integer positions are kept and SET DECIMALS decides the decimals.
// A value that does not fit its attributes is shown whole rather than as asterisks.
std::string strDefault(double v, int width, int dec);

// StrZero(v, width, dec): strN with the leading blanks as '0', a minus sign first.
std::string strZero(double v, int width, int dec);

// The number rounded to `dec` decimals with no padding ("-12.50"), as PadL() and the like
// need it.
std::string numberText(double v, int dec);

// Val(s): leading blanks/Tab/CR/LF skipped, an optional sign directly followed by digits,
// digits, one point, digits; reading stops at the first other character; nothing readable
// gives 0. `width` receives the display width (Len(s), 10 for ""), `dec` the number of
// characters after the first '.' of s.
double val(std::string_view s, int* width = nullptr, int* dec = nullptr);

}  // namespace zev

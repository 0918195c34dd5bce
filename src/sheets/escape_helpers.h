// The escape helpers of the character-printer sheet print: ZS_ moves the print head to a
// row and column (HP PCL cursor positions in printer dots on HP-type printers, line ends and
// blanks on the others), Fdr_ prints a text in one of the printer table's fonts and switches
// back to the normal font. Both write into the printer output the caller has opened and keep
// the printer's row and column counters in text units.
#pragma once

#include <string>

namespace zev::sheets {

// Rows below 80 are text rows (the column a text column), from 80 on printer dots (both).
bool ZS_(double nZei, double nSpa);
// Prints cFeldText (trailing blanks removed) in the font whose escape string (without its
// ESC) is cSchrift, then ESC + cDRnorm when that is not empty.
void Fdr_(const std::string& cFeldText, const std::string& cSchrift);

}  // namespace zev::sheets

// The detail records of a repeated group, shared by the Windows and the character printer
// paths: the lines of the current case in the group's work area, for a line group only those
// of its kind on the invoice being printed.
#pragma once

#include <functional>
#include <string>

namespace zev::sheets {

// Sets lFremd false, nMSum 0 and cAuf, selects the work area `cArea` and walks the records
// of the case (`cAuf`): an area below 10 from the seek of the order number while the order
// number holds, an area of 10 or above (a work copy of one case) from its first record to
// its end, passing over records of another order (blank lines). A line group (`cRAV` "R")
// notes outside-service lines of invoice `nt` in lFremd, takes only lines of kind `cNa` on
// invoice `nt` and adds the VAT contained in their amounts to nMSum. `perRecord` runs for
// each record taken, with the area selected. Afterwards the area is back on its record and
// the area selected at the call is selected again. Nothing happens for an area not open.
void forEachGroupRecord(const std::string& cNa, const std::string& cArea, double nt, const std::string& cRAV,
                        const std::function<void()>& perRecord);

// The VAT contained in the lines of invoice `nt` of the case in the work area `cArea` (walked
// as above, both kinds) whose VAT key begins with `cSchl`, at the rate `nSatz` in percent:
// the sum of amount / (100 + nSatz) x nSatz, amount the field named by b_g, rounded to 2
// decimals. Sets no sheet variable, so a sheet row may call it at any point of the layout.
double MwstAnteil(const std::string& cArea, double nt, const std::string& cSchl, double nSatz);

}  // namespace zev::sheets

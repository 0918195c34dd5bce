// `RepDruck1`: a repeated line group or list group of a sheet on the character printer. The
// same detail records as the Windows path; each template row is placed with ZS_ from the
// printer's row and column counters and printed with Fdr_; no page overflow.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::sheets {

// Prints the template rows `aRep` (closing row last) for every detail record of the current
// case in work area `cArea`: a line group (`cRAV` "R") only the invoice lines of kind `cNa`
// on invoice `nt`. `cCP` "A" converts each row's feld to the Windows code page. Returns the
// sum of every number the rows yielded.
double RepDruck1(const Value& aRep, const std::string& cNa, const std::string& cArea, const std::string& cCP,
                 double nt, const std::string& cRAV);

}  // namespace zev::sheets

// CurrencyFieldNames: pairs of global variables holding the names of the DM field and the
// EUR field of each amount. The plain variable names the field of the leading currency,
// its "h" twin the field of the other currency.
#pragma once

#include <string>
#include <vector>

namespace zev::start {

struct CurrencyPair {
    std::string plain;     // "b_g"
    std::string twin;      // "b_gh"
    std::string dmName;    // "betrag" (for w_g the label "DM ")
    std::string eurName;   // "betrageu" (for w_g the label "EUR")
};

// Every pair, w_g first.
const std::vector<CurrencyPair>& currencyPairs();

// Binds every pair for the leading-currency flag: a flag beginning with "D" (case-sensitive)
// makes DM lead, anything else (also an empty flag) EUR.
void bindCurrencyFieldNames(const std::string& xdmeu);

}  // namespace zev::start

// The account of one order: what each invoice adds up to, the insurance entries and payments
// and the balance, as a text of fixed-width lines (KontrRech), and its printout on the
// character-grid print layer with a short head (KontrDruck).
#pragma once

#include <string>
#include <vector>

namespace zev::invoicing {

// cAuf: the order number right-aligned in 6 characters. Lines separated by CR LF.
std::string KontrRech(const std::string& cAuf);
// Prints the head of the current case of work area 1 and the account text. Answers true.
bool KontrDruck(const std::string& cString);
// The account text as printed rows: split at CR LF, wrapped at the last blank within 79
// characters (a longer word is cut), each row filled to 79 characters.
std::vector<std::string> printedRows(const std::string& text);

}  // namespace zev::invoicing

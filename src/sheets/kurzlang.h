// Long forms of the abbreviations of marital status and confession that the case table
// stores ("vh" -> "verheiratet").
#pragma once

#include <string>

namespace zev::sheets {

// The long form of an abbreviated marital status or confession, or cFeld unchanged.
std::string Kurzlang(const std::string& cFeld);

}  // namespace zev::sheets

// What the insurance screen needs of its mask "s_vv": at least nine push buttons, entry
// fields bound to verskz, name1 and the paid amount in rows 1-299, and the insurer list's
// browse in rows 301-399. A mask that lacks one of them is named in a German message
// before anything else happens.
#pragma once

#include <string>

namespace zev::insurance {

// The text of what the mask lacks, "" when it holds everything.
std::string maskShortcomings(const std::string& cFF);
// Shows the message for a mask that lacks something; true when the mask is complete.
bool checkMask(const std::string& cFF);

}  // namespace zev::insurance

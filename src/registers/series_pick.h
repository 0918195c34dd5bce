// Inside the series editor: the article pick into a series line (a search over the article
// register whose result is written into the line) and the list printout of all lines.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

namespace registers {
// A series line without an article: its number begins with five blanks, "LEER" or "----".
bool lineHasNoArticle(const std::string& art);
}  // namespace registers

bool SerieSuch(const Value& oDlg1, const std::string& cSuchFeld);
bool SerieDruck(const Value& oDlg1);

}  // namespace zev

// The definition file pick: opens a definition table by name into the current work area
// (alias "sd", ordered by position), at once when the definition-file directory s_dir lists
// it and the file exists, otherwise after the user chose it in a browse of the directory.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::admin {

// Returns cDatei when it opened at once, else the name of the directory row the browse was
// left on (trimmed). Esc, a missing file or an empty directory leave the caller's table and
// record as they were.
std::string FilesSuch(const Value& oDlg1, const std::string& cDatei);
std::string FormSuch(const Value& oDlg1, const std::string& cDatei);

}  // namespace zev::admin

// Modaldialog: one modal window with two faces chosen by its width. Narrow, it is the
// prompt: an entry field for a value under a pick list of up to 30 cases (order number,
// first name and name) of work area 1. Wide, it is the help-text viewer: the HelpText file
// in a multi-line field, stored only with Alt+W. F1 opens the same window for button
// programs and ignores its result.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// `cString`: the prompt's start value (in the 333 mode the order number to list from), or
// the viewer's file name. Returns the prompt's value ("" when cancelled from the entry
// field) or the viewer's text, trimmed of trailing blanks.
std::string Modaldialog(const std::string& cString, const Value& cTitle, const Value& oDlg1,
                        int nXsize, int nYsize);
void F1(const std::string& cDatei, const Value& cTitle, const Value& oDlg1, int nXsize,
        int nYsize);

// The program's own list event of the prompt.
constexpr int kPromptListEvent = 134217728;

}  // namespace zev

// What a mask push button does when pressed, and the two forms of a ButtonProgram.
#pragma once

#include <string>

namespace zev::masks {

enum class ButtonAction {
    Ok,       // write the dialog's fields and post a close event
    Program,  // write, run the ButtonProgram, re-read, focus back to oFocSle
    None      // no program: pressing does nothing
};

// The upper-cased caption beginning with "OK" gives the OK action (a "~" before or between
// the letters does not); otherwise a non-empty program gives the program action.
ButtonAction buttonActionFor(const std::string& caption, const std::string& program);

// A ButtonProgram whose first character is exactly "{" is compiled to a code block and the
// block is run; any other text is evaluated as an expression.
bool isCodeBlockForm(const std::string& program);

}  // namespace zev::masks

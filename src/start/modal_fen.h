// ModalFen: the modal message window. The text's lines are separated by ";" and shown
// centred above an "OK" button. Called without a text it shows the LockNotice for the
// current record. Every argument may be omitted (NIL) and takes its default.
#pragma once

#include <string>
#include <vector>

#include "platform/rt/value.h"

namespace zev {

// Result: "ESC" for Esc, "!" for Enter or F10, else (OK clicked, window closed) the part
// of the text that was not shown, trimmed of trailing blanks.
std::string ModalFen(const Value& cString = {}, const Value& cTitle = {}, const Value& oDlg1 = {},
                     const Value& nXsize = {}, const Value& nYsize = {});

namespace start {

// The LockNotice text for a record number: "Datensatz 17 ist z.Zt. gesperrt!".
std::string lockNoticeText(uint32_t recno);

// The lines ModalFen shows and the rest it does not show: lines are split at ";" while the
// split position is beyond the first character, so an empty line ends the text.
struct SplitText {
    std::vector<std::string> lines;
    std::string rest;
};
SplitText splitMessage(const std::string& text);

}  // namespace start
}  // namespace zev

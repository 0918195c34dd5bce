// Text-mode menus on the text console: BoxMenu draws a framed, shadowed, centred menu and
// lets the user pick an item; BoxShadow greys the cells right of and below a box; six fixed
// menus of a record-keeping module hand back their choice as a one-character code (also
// assigned to cFunk).
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// The chosen item's number, 0 for Esc, NIL when the menu cannot be shown (no items, too
// many items for the console, or an item that is not a text). Every parameter but the
// items may be NIL.
Value BoxMenu(const Value& aMenuItems, const Value& nTop = {}, const Value& nLeft = {},
              const Value& nBottom = {}, const Value& nRight = {}, const Value& cMenuTitle = {},
              const Value& nChoice = {}, const Value& cBoxChars = {},
              const Value& cMenuColor = {});
void BoxShadow(int nTop, int nLeft, int nBottom, int nRight);

// The item number as one digit, "!" for the last item, "0" for Esc.
std::string AalMenu();
std::string AdMenu();
std::string Aal2Menu();
std::string AalnMenu();
std::string AaluMenu();
std::string AaludMenu();

}  // namespace zev

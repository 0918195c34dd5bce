// AppQuit: the one way the user ends the program. Asks for confirmation; on Yes stores the
// order number of the case on screen in the settings record (the next start opens on it),
// closes all tables and ends the program. No and Cancel change nothing.
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev {

// The answer: 7 No, 2 Cancel (also Esc or closing the box). On Yes the call does not return:
// it throws QuitProgram after the tables are closed.
int AppQuit(const Value& oDlg1);

namespace cases {
// The order number of work area 1 as six characters right-aligned ("     0" when none).
std::string currentOrderText();
// cPubAuf := the current order number; mwstdat.pubauf := cPubAuf (opened exclusively in
// work area 20 and closed again when the table has that field). Work area 20 stays selected.
void storeLastOrder();
}  // namespace cases

}  // namespace zev

// Makes the window classes and the event functions known to run-time expressions
// (XbpDialog():new(...), AppEvent(@mp1, @mp2, @oXbp), SetAppFocus(o), MsgBox(...)).
// ensureApp() calls it once; calling it again does nothing.
#pragma once

namespace zev::xbp {

void registerXbp();

}  // namespace zev::xbp

// Everything of the window layer that run-time expressions reach: the window classes
// (XbpDialog():new(...), XbpBrowse, XbpColumn, XbpCrt, Get, ...), the event functions
// (AppEvent(@mp1, @mp2, @oXbp), SetAppFocus(o), ...), the text-mode keyboard (KEYBOARD,
// SetKey, Inkey, ...), the standard dialogs (MsgBox, ConfirmBox, Alert, FileDialog,
// FontDialog) and the generic forms; it also routes the device layer's screen output into
// the text console (installDevConsole). ensureApp() calls it once; calling it again does
// nothing.
#pragma once

namespace zev::xbp {

void registerXbp();

}  // namespace zev::xbp

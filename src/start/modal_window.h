// The pattern every modal window made in code follows: a dialog on the desktop owned by the
// caller's window, centred on the caller's size, made application-modal and shown; after
// its own event loop it is made modeless, destroyed, and the control that had the focus
// gets it back.
#pragma once

#include <memory>
#include <string>

#include "platform/xbp/xbpdialog.h"

namespace zev::start {

// The dialog font chosen by the desktop width: "12.Arial" above 1200 pixels, "10.Arial"
// above 1000, "8.Arial" above 750, else "7.Arial".
std::string dialogFont();

// The window a caller passes (a drawing area or dialog); the desktop when it passes none.
xbp::XbpPtr callerWindow(const Value& oDlg1);

// Position that centres `size` on the caller's size, `lift` pixels added to the height
// difference before halving: x = (w - width) / 2, y = (h - height + lift) / 2.
xbp::XbpPoint centredOn(const xbp::XbpPtr& caller, xbp::XbpSize size, int lift);

// A dialog with parent the desktop and owner the caller's cargo (a screen's drawing area
// holds its dialog there), in the task list, without minimise and maximise buttons, with
// the dialog font; its drawing area's cargo is the dialog. Created, not yet shown.
std::shared_ptr<xbp::XbpDialog> makeModalDialog(const xbp::XbpPtr& caller, xbp::XbpPoint pos,
                                                xbp::XbpSize size, const Value& title);

// Makes the dialog application-modal and shows it.
void showModal(const std::shared_ptr<xbp::XbpDialog>& dlg);
// Makes it modeless, destroys it and gives the focus back to `focusBefore`.
void endModal(const std::shared_ptr<xbp::XbpDialog>& dlg, const xbp::XbpPtr& focusBefore);

}  // namespace zev::start

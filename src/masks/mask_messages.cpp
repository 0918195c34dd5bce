#include "masks/mask_messages.h"

#include "platform/xbp/dialogs.h"

namespace zev::masks {

void showRecordLocked(const xbp::XbpPtr&) { xbp::MsgBox("Datensatz ist zur Zeit gesperrt"); }

}  // namespace zev::masks

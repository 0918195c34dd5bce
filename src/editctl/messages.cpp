#include "editctl/messages.h"

#include "platform/xbp/dialogs.h"

namespace zev::editctl {

void showMessage(const std::string& text) { xbp::MsgBox(text); }

}  // namespace zev::editctl

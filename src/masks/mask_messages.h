// The message boxes of this subsystem.
#pragma once

#include "platform/xbp/xbppart.h"

namespace zev::masks {

// "Datensatz ist zur Zeit gesperrt": the write-back found the record locked elsewhere.
void showRecordLocked(const xbp::XbpPtr& owner);

}  // namespace zev::masks

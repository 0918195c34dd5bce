// The edit controls' registration: the class functions XbpGet(), InvisibleGet(),
// XbpGetController(), XbpGetSpinbutton(), XbpGetColumn() and SCManager(), and the function
// EnableRadioButton(), for run-time expressions.
#pragma once

namespace zev::editctl {

void registerEditControls();

}  // namespace zev::editctl

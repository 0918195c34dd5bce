// Registration of the sheet-printing subsystem: every public routine in the function
// registry, so that screens, button programs and sheet rows reach them by name.
#pragma once

namespace zev::sheets {

void registerFunctions();

}  // namespace zev::sheets

// Registration of the character-printer side of sheet printing: the print layer, the escape
// helpers, the classic group printer, the value entry dialog, the character-printer sheet
// print and the kinship grammar. Called by the subsystem's registration.
#pragma once

namespace zev::sheets {

void registerCharPrint();

}  // namespace zev::sheets

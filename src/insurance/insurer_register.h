// The insurer register: the table vers in work area 5 kept through the register screen of the
// register family, with the mask "s_vers" and the mask class AdressFF.
#pragma once

#include <string>

#include "registers/register_screen.h"

namespace zev {

bool AdressEingabe(const Value& oDlg1);
bool AdressNeu(const Value& oDlg1);
bool AdressEntf(const Value& oDlg1);
// False when cSuchFeld names neither "NAME1" nor "VERSKZ".
bool AdressSuch(const Value& oDlg1, const std::string& cSuchFeld);

namespace insurance {
const registers::RegisterMember& insurers();
}  // namespace insurance

}  // namespace zev

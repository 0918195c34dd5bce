// The appointments: the register screen over `term`, which it opens in work area 9 with the
// index of the date texts and closes at its end.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "registers/register_screen.h"

namespace zev {

namespace registers {
const RegisterMember& appointments();
}  // namespace registers

bool TerminEingabe(const Value& oDlg1);
bool TerminNeu(const Value& oDlg1);
bool TerminEntf(const Value& oDlg1);
bool TerminSuch(const Value& oDlg1, const std::string& cSuchFeld);

}  // namespace zev

// The article and service register: the register screen over `art` in work area 6.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "registers/register_screen.h"

namespace zev {

namespace registers {
const RegisterMember& articles();
}  // namespace registers

bool ArtikelEingabe(const Value& oDlg1);
bool ArtikelNeu(const Value& oDlg1);
bool ArtikelEntf(const Value& oDlg1);
bool ArtikelSuch(const Value& oDlg1, const std::string& cSuchFeld);

}  // namespace zev

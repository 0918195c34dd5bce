// The article series editor: the register screen over a work copy of `serie` (work area 18),
// written back into `serie` on every way out. One editor at a time over all workstations.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "registers/register_screen.h"

namespace zev {

namespace registers {
const RegisterMember& series();
// The work copy's table and index names for the clock value n, counted up past names that
// exist in the working directory.
std::pair<std::string, std::string> seriesCopyNames(long n);
// True while another editor (on any workstation) holds a series work copy.
bool seriesCopyInUse();
}  // namespace registers

bool SerienEingabe(const Value& oDlg1);
bool SerieNeu(const Value& oDlg1);
bool SerieEntf(const Value& oDlg1);

}  // namespace zev

// The kinship grammar: from the client's relation to the deceased (`ansp_bez` of the case)
// and the deceased's salutation (`anrede` of the case in work area 1) the words that letters
// and forms need ("seiner Tochter", "ihres Vaters").
#pragma once

#include <string>

#include "platform/rt/value.h"

namespace zev::sheets {

// Sets the seven program-wide words cDDD0 .. cDDD6 (all seven on every call) and returns
// cDDD0, the deceased's relation to the client.
std::string Verwum(const std::string& cVerwandt);

// The genitive article phrase of the client's relation word ("der Tochter", "des Sohnes");
// cVerwandt2 receives the deceased's word with its ending ("Vateres"), cIhr the formal
// possessive ("Ihres"). Runs Verwum on the way in every branch but the last.
std::string DerDes(const std::string& cVerwandt, std::string& cVerwandt2, std::string& cIhr);

}  // namespace zev::sheets

// The global (PUBLIC) variables of the program: the few that DecPublic declares itself and
// the settings variables that EUROV declares before it reads the settings record.
#pragma once

#include <string>

namespace zev::start {

// The fixed firm line that replaces whatever the settings record holds.
extern const char* const kFirmLine;

// DecPublic's own globals: NurWindows, upfehl (0), vnetz, schalt (" "), vara (".F.").
void declareStartGlobals();

// EUROV's globals in their order of declaration with their start values (93 names; a name
// without start value holds no value until it is set). A name that is visible already
// keeps its value.
void declareSettingsGlobals();

}  // namespace zev::start

// Stand-ins for the services of later subsystems that the case window calls: the sheet
// printing (BlattDRG). Each is
// registered under its name only while no real one is, and tells the user in German that the
// function is not available yet.
#pragma once

#include <string>

namespace zev::cases {

std::string notAvailableText();
// Registers the stand-ins whose names the function registry does not know yet.
void registerLaterHooks();

}  // namespace zev::cases

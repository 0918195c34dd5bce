// Registration of the register subsystem: the register-screen family's routines and mask
// classes (articles, series, appointments) in the function registry, so that the push-button
// programs of the masks reach them by name.
#pragma once

namespace zev::registers {

void registerFunctions();

}  // namespace zev::registers

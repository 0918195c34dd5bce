// Registration of this subsystem's classes and functions in the function registry, so that
// button programs and other run-time expressions reach them by name: OVDialog, DialogFF,
// MStatic, MGetX, MMle, MBrowse, MPButton, BitView, MWin and PButtProg.
#pragma once

namespace zev::masks {

void registerMasks();

}  // namespace zev::masks

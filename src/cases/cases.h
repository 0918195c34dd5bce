// Registration of the case subsystem: every public function and the mask class BestFF in the
// function registry (so button programs and stored expressions reach them), the stand-ins of
// later services, and the case window as the window start-up runs.
#pragma once

namespace zev::cases {

void registerFunctions();

}  // namespace zev::cases

// A second workstation (the e2e_station program) on the test's working directory, driven
// line by line through its standard input and output. Closing its input ends it.
#pragma once

#include "../support/line_process.h"

namespace zev::e2e {

class Station : public test::LineProcess {
public:
    // The station program by default, or another program that speaks the same way.
    explicit Station(const char* program = ZEV_E2E_STATION) : LineProcess({program}) {}
};

}  // namespace zev::e2e

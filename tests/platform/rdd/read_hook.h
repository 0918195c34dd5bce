// Every pread(2) of the test program, the engine's included, passes a hook first: for the
// tests of what another workstation does between two steps of this one's open.
#pragma once

#include <functional>
#include <string>

namespace zev::rdd::test {

// `hook` runs once, before the first read of a file named `name` (a bare name) from now on;
// an empty name takes it away.
void beforeFirstReadOf(const std::string& name, std::function<void()> hook);

}  // namespace zev::rdd::test

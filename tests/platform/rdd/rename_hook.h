// Every rename(2) of the test program, the engine's included, passes a hook first: for the
// tests of a process that ends between two renames.
#pragma once

#include <functional>

namespace zev::rdd::test {

// Called with the paths before each rename; empty: none.
void setRenameHook(std::function<void(const char* from, const char* to)> hook);

}  // namespace zev::rdd::test

// Runs a hook once, right after the test program's next mkostemp(3) of a file whose name
// starts with a given prefix: the moment a file exists under its temporary name and its maker
// does not hold it yet.
#pragma once

#include <functional>
#include <string>

namespace zev::rdd::test {

// `prefix` is compared with the file name (not the path); an empty hook disarms.
void afterTemporaryFileMade(const std::string& prefix, std::function<void()> hook);

}  // namespace zev::rdd::test

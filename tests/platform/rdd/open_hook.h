// Every open(2) of the test program, the engine's included, passes a hook first: for the tests
// of a file this process may not open (another account's file under a narrow umask, no file
// descriptor left).
#pragma once

#include <string>

namespace zev::rdd::test {

// From now on, an open of a file whose bare name is `name` fails with `err` (EACCES, EMFILE);
// an empty name lets every open through again. Inherited by child processes forked after it.
void opensFailFor(const std::string& name, int err);

// Sets the failure for as long as it lives.
class WithOpensFailing {
public:
    WithOpensFailing(const std::string& name, int err) { opensFailFor(name, err); }
    ~WithOpensFailing() { opensFailFor({}, 0); }
    WithOpensFailing(const WithOpensFailing&) = delete;
    WithOpensFailing& operator=(const WithOpensFailing&) = delete;
};

}  // namespace zev::rdd::test

// Every fcntl(2) of the test program, the engine's included, passes a hook first: for the
// tests of a file system that cannot tell whether a lock is held (a network share whose lock
// service does not answer).
#pragma once

#include <functional>
#include <string>

namespace zev::rdd::test {

// From now on, a question whether a lock is held (F_OFD_GETLK) about a file whose bare name
// starts with `prefix` fails (ENOLCK); an empty prefix lets every question through again.
// Inherited by the child processes forked after it.
void lockQuestionsFailFor(const std::string& prefix);
// The same for every lock call about such a file: questions, locks and waits for a lock (a
// system that takes no locks of it at all).
void lockCallsFailFor(const std::string& prefix);

// A named point of the tests that step processes: `hook` runs once, right after the first
// lock call (a question or a lock, F_OFD_GETLK or F_OFD_SETLK) at the open lock's byte of a
// file whose bare name is `name` from now on; an empty name takes it away.
void afterFirstOpenLockCallOn(const std::string& name, std::function<void()> hook);

}  // namespace zev::rdd::test

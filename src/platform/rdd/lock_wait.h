// A byte-range lock waited for in the system's queue, with a bound: the waiter is granted the
// lock the moment its holder lets it go, instead of finding out at its next attempt.
#pragma once

#include <chrono>
#include <cstdint>

namespace zev::rdd {

// F_OFD_SETLKW on [off, off + len) of `fd` (type F_RDLCK, F_WRLCK), broken off after `within`
// by a timer signal of this thread. true when granted; false when not granted within the bound
// (errno EAGAIN) or refused otherwise (errno as the system set it).
bool ofdLockWithin(int fd, short type, int64_t off, int64_t len, std::chrono::milliseconds within);

}  // namespace zev::rdd

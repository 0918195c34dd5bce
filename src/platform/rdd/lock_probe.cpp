#include "platform/rdd/lock_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rdd/lock_offsets.h"

namespace zev::rdd {

bool lockHeldElsewhere(int fd, int64_t off, int64_t len) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    int rc;
    while ((rc = ::fcntl(fd, F_OFD_GETLK, &fl)) != 0 && errno == EINTR) {
    }
    return rc != 0 || fl.l_type != F_UNLCK;
}

namespace {
// One attempt at a lock of the open lock's byte.
bool takeOpenLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = lockoff::kOpen;
    fl.l_len = 1;
    int rc;
    while ((rc = ::fcntl(fd, F_OFD_SETLK, &fl)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}
}  // namespace

bool holdAsOpen(int fd) { return takeOpenLock(fd, F_WRLCK); }

bool isFileHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = lockHeldElsewhere(fd, lockoff::kOpen, 1);
    ::close(fd);
    return held;
}

bool eraseIfNotHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ::unlink(path.c_str()) == 0;  // held by nobody, as isFileHeld answers
    // Erased under a lock of its own at the open lock's byte: a maker that takes its hold
    // meanwhile is refused, or finds its name gone (createTemp), and makes another.
    const bool erased = !lockHeldElsewhere(fd, lockoff::kOpen, 1) && takeOpenLock(fd, F_RDLCK) &&
                        ::unlink(path.c_str()) == 0;
    ::close(fd);
    return erased;
}

}  // namespace zev::rdd

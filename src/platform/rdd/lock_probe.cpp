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

bool holdAsOpen(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = lockoff::kOpen;
    fl.l_len = 1;
    int rc;
    while ((rc = ::fcntl(fd, F_OFD_SETLK, &fl)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

bool isFileHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = lockHeldElsewhere(fd, lockoff::kOpen, 1);
    ::close(fd);
    return held;
}

}  // namespace zev::rdd

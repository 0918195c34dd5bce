#include "platform/rdd/file_naming.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace zev::rdd {

bool noHardLinks(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == EMLINK || err == ENOSYS;
}

int nameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (!noHardLinks(errno)) return errno;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP ? ENOTSUP : err;
}

bool namesWithoutReplacing(const std::string& dir) {
    std::string probe = dir + "/.zevname.XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return true;  // nothing can be made there at all: the first write says so
    ::close(fd);
    const std::string named = probe + "-named";
    const int err = nameWithoutReplacing(probe, named);
    ::unlink(named.c_str());
    ::unlink(probe.c_str());
    return err != ENOTSUP;
}

}  // namespace zev::rdd

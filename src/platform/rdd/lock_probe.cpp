#include "platform/rdd/lock_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "platform/rdd/lock_offsets.h"

namespace zev::rdd {

namespace {
// One lock call (F_OFD_GETLK or F_OFD_SETLK) on [off, off + len), repeated when interrupted:
// 0, or the call's errno. A question leaves in `type` what holds the range (F_UNLCK: nothing).
int lockCall(int fd, int cmd, short& type, int64_t off, int64_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    int rc;
    while ((rc = ::fcntl(fd, cmd, &fl)) != 0 && errno == EINTR) {
    }
    if (rc != 0) return errno;
    type = fl.l_type;
    return 0;
}

FileProbe unknown(int err) { return {FileProbe::Is::unknown, err}; }

std::mutex toldMutex;
std::set<std::string>& toldNames() {
    static std::set<std::string> told;
    return told;
}
std::function<void(const std::string&, unsigned)>& noPlainFileHook() {
    static std::function<void(const std::string&, unsigned)> hook;
    return hook;
}


// The erase of the file open as `fd` (named `path`) under its exclusive open lock.
FileProbe eraseOpen(int fd, const std::string& path) {
    short type = F_WRLCK;
    // Asked first, so that a system that answers no lock question is told as such.
    if (const int err = lockCall(fd, F_OFD_GETLK, type, lockoff::kOpen, 1)) return unknown(err);
    if (type != F_UNLCK) return {FileProbe::Is::held};
    // The exclusive open lock: refused while a holder or another eraser has the file.
    type = F_WRLCK;
    if (const int err = lockCall(fd, F_OFD_SETLK, type, lockoff::kOpen, 1))
        return err == EAGAIN || err == EACCES ? FileProbe{FileProbe::Is::held} : unknown(err);
    // Erased and made anew by another workstation since it was opened: that one's now.
    if (!nameLeadsTo(path, fd)) return {FileProbe::Is::held};
    if (::unlink(path.c_str()) == 0) return {FileProbe::Is::free, 0, true};
    return errno == ENOENT ? FileProbe{} : unknown(errno);
}
}  // namespace

bool lockHeldElsewhere(int fd, int64_t off, int64_t len) {
    short type = F_WRLCK;
    return lockCall(fd, F_OFD_GETLK, type, off, len) != 0 || type != F_UNLCK;
}

bool ofdLock(int fd, short type, int64_t off, int64_t len) {
    const int err = lockCall(fd, F_OFD_SETLK, type, off, len);
    errno = err;
    return err == 0;
}

bool holdAsOpen(int fd) { return ofdLock(fd, F_WRLCK, lockoff::kOpen, 1); }

bool nameLeadsTo(const std::string& path, int fd) {
    struct stat byName {}, open {};
    return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &open) == 0 && byName.st_dev == open.st_dev &&
           byName.st_ino == open.st_ino;
}

void tellNoPlainFile(const std::string& path, unsigned mode) {
    std::function<void(const std::string&, unsigned)> hook;
    std::error_code ec;
    // One name met under several paths ("x", "./x", "/dir/x") is told once.
    const std::filesystem::path whole = std::filesystem::absolute(path, ec).lexically_normal();
    {
        std::lock_guard<std::mutex> guard(toldMutex);
        if (!toldNames().insert(ec ? path : whole.string()).second) return;
        hook = noPlainFileHook();
    }
    if (hook) hook(path, mode);
}

void setNoPlainFileHook(std::function<void(const std::string& path, unsigned mode)> hook) {
    std::lock_guard<std::mutex> guard(toldMutex);
    noPlainFileHook() = std::move(hook);
}

bool isPlainFileOrTold(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    tellNoPlainFile(path, st.st_mode);
    return false;
}

int openPlainFile(const std::string& path, int flags, FileProbe& probe) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A link (ELOOP) is no plain file; nothing else is known of what could not be opened.
        probe = errno == ENOENT ? FileProbe{} : unknown(errno == ELOOP ? 0 : errno);
        if (errno == ELOOP) tellNoPlainFile(path, S_IFLNK);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        probe = unknown(0);
        if (st.st_mode != 0) tellNoPlainFile(path, st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

FileProbe probeFile(const std::string& path) {
    FileProbe probe;
    const int fd = openPlainFile(path, O_RDONLY, probe);
    if (fd < 0) return probe;
    short type = F_WRLCK;
    const int err = lockCall(fd, F_OFD_GETLK, type, lockoff::kOpen, 1);
    probe = err != 0 ? unknown(err) : FileProbe{type == F_UNLCK ? FileProbe::Is::free : FileProbe::Is::held};
    ::close(fd);
    return probe;
}

bool isFileHeld(const std::string& path) {
    const FileProbe p = probeFile(path);
    return p.is == FileProbe::Is::held || p.is == FileProbe::Is::unknown;
}

FileProbe eraseUnheld(const std::string& path) {
    FileProbe probe;
    // Opened for writing: the exclusive lock needs it. A file this account may read but not
    // write is probed all the same, so that a copy another workstation holds is told as such.
    const int fd = openPlainFile(path, O_RDWR, probe);
    if (fd < 0) {
        if (probe.is == FileProbe::Is::unknown && (probe.err == EACCES || probe.err == EPERM)) {
            const FileProbe read = probeFile(path);
            if (read.is == FileProbe::Is::held || read.is == FileProbe::Is::absent) return read;
        }
        return probe;
    }
    probe = eraseOpen(fd, path);
    ::close(fd);
    return probe;
}

bool eraseIfNotHeld(const std::string& path) { return eraseUnheld(path).erased; }

bool takeCopy(const std::function<bool()>& take, const std::string& path, FileProbe& found) {
    // Taken again once after a leftover went: a second refusal is another workstation's copy.
    for (bool again = false; !take(); again = true) {
        found = eraseUnheld(path);
        if (again || (!found.erased && found.is != FileProbe::Is::absent)) return false;
    }
    return true;
}

}  // namespace zev::rdd

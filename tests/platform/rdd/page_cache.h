// For the tests of writes past the page cache: where a folder lies, and how much of a file
// the page cache holds.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zev::rdd::test {

// True when `folder` lies on a file system in memory (tmpfs, ramfs): there every write stays
// in the page cache, and none goes past it.
inline bool inMemory(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

// A folder on a disk to make test folders in: `preferred`, else the test program's own
// folder (in the build tree); empty when both are in memory.
inline std::string folderOnDisk(const std::string& preferred = "/tmp") {
    if (!inMemory(preferred)) return preferred;
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string own = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    own = own.substr(0, own.rfind('/') == std::string::npos ? 0 : own.rfind('/'));
    return own.empty() || inMemory(own) ? std::string() : own;
}

// The share of the file's pages in the page cache (0 to 1); -1 when it cannot be told.
inline double cachedShare(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    double share = -1;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t pages = (static_cast<size_t>(st.st_size) + page - 1) / page;
        if (void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
            map != MAP_FAILED) {
            std::vector<unsigned char> in(pages);
            if (::mincore(map, static_cast<size_t>(st.st_size), in.data()) == 0) {
                size_t cached = 0;
                for (unsigned char c : in) cached += c & 1;
                share = double(cached) / double(pages);
            }
            ::munmap(map, static_cast<size_t>(st.st_size));
        }
    }
    ::close(fd);
    return share;
}

}  // namespace zev::rdd::test

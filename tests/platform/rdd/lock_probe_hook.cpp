#include "lock_probe_hook.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zev::rdd::test {
namespace {
std::atomic<bool> armed{false};  // spares the guard at every other call
std::mutex prefixMutex;
std::string failingPrefix;

// True when the question `cmd` about `fd` is to fail.
bool fails(int fd, int cmd) {
    if (!armed || cmd != F_OFD_GETLK) return false;
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    const char* slash = std::strrchr(target, '/');
    std::lock_guard<std::mutex> guard(prefixMutex);
    return !failingPrefix.empty() && std::strncmp(slash ? slash + 1 : target, failingPrefix.c_str(), failingPrefix.size()) == 0;
}

using FcntlFn = int (*)(int, int, ...);
int pass(const char* name, int fd, int cmd, void* arg) {
    if (fails(fd, cmd)) {
        errno = ENOLCK;
        return -1;
    }
    static const auto plain = reinterpret_cast<FcntlFn>(::dlsym(RTLD_NEXT, "fcntl"));
    static const auto wide = reinterpret_cast<FcntlFn>(::dlsym(RTLD_NEXT, "fcntl64"));
    return (std::strcmp(name, "fcntl64") == 0 && wide ? wide : plain)(fd, cmd, arg);
}
}  // namespace

void lockQuestionsFailFor(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(prefixMutex);
    failingPrefix = prefix;
    armed = !prefix.empty();
}

}  // namespace zev::rdd::test

// Take the place of the C library's fcntl for the whole test program.
extern "C" int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return zev::rdd::test::pass("fcntl", fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return zev::rdd::test::pass("fcntl64", fd, cmd, arg);
}

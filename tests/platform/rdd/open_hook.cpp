#include "open_hook.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace zev::rdd::test {
namespace {
std::atomic<bool> armed{false};  // spares the guard at every other open
std::mutex nameMutex;
std::string failingName;
int failingErr = 0;

// The error an open of `path` is to fail with, or 0.
int failure(const char* path) {
    if (!armed || !path) return 0;
    const char* slash = std::strrchr(path, '/');
    std::lock_guard<std::mutex> guard(nameMutex);
    return failingName == (slash ? slash + 1 : path) ? failingErr : 0;
}

mode_t modeOf(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}
}  // namespace

void opensFailFor(const std::string& name, int err) {
    std::lock_guard<std::mutex> guard(nameMutex);
    failingName = name;
    failingErr = err;
    armed = !name.empty();
}

}  // namespace zev::rdd::test

namespace {
using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);

int passOpen(OpenFn real, const char* path, int flags, mode_t mode) {
    if (const int err = zev::rdd::test::failure(path)) {
        errno = err;
        return -1;
    }
    return real(path, flags, mode);
}

int passOpenat(OpenatFn real, int dir, const char* path, int flags, mode_t mode) {
    if (const int err = zev::rdd::test::failure(path)) {
        errno = err;
        return -1;
    }
    return real(dir, path, flags, mode);
}
}  // namespace

// Take the place of the C library's opens for the whole test program.
extern "C" int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = zev::rdd::test::modeOf(flags, ap);
    va_end(ap);
    static const auto real = reinterpret_cast<OpenFn>(::dlsym(RTLD_NEXT, "open"));
    return passOpen(real, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = zev::rdd::test::modeOf(flags, ap);
    va_end(ap);
    static const auto real = reinterpret_cast<OpenFn>(::dlsym(RTLD_NEXT, "open64"));
    return passOpen(real, path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = zev::rdd::test::modeOf(flags, ap);
    va_end(ap);
    static const auto real = reinterpret_cast<OpenatFn>(::dlsym(RTLD_NEXT, "openat"));
    return passOpenat(real, dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = zev::rdd::test::modeOf(flags, ap);
    va_end(ap);
    static const auto real = reinterpret_cast<OpenatFn>(::dlsym(RTLD_NEXT, "openat64"));
    return passOpenat(real, dir, path, flags, mode);
}

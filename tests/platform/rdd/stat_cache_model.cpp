// The attribute cache of stat_cache_model.h: the program's own stat(), lstat(), fstat() and
// fstatat() stand before the C library's and forward to it, except for the cached file.
#include "stat_cache_model.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

std::mutex cacheMutex;
bool modelOn = false;
char cachedName[256];
struct {
    bool taken;
    int rc, err;
    struct stat st;
} cached;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool named(const char* path) {
    if (!modelOn || !path) return false;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, cachedName) == 0;
}

bool fdNamed(int fd) {
    if (!modelOn) return false;
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    return named(target);
}

// The cached answer, taken at the first call while the model is on: a file that was not
// there stays missing (a client caches that too).
int answer(int rc, struct stat* out) {
    std::lock_guard<std::mutex> guard(cacheMutex);
    if (!cached.taken) {
        cached = {true, rc, rc != 0 ? errno : 0, *out};
    }
    if (cached.rc != 0) {
        errno = cached.err;
        return cached.rc;
    }
    *out = cached.st;
    return 0;
}

}  // namespace

namespace zev::rdd::test {

void cacheAttributesOf(const std::string& name) {
    std::lock_guard<std::mutex> guard(cacheMutex);
    std::snprintf(cachedName, sizeof cachedName, "%s", name.c_str());
    cached.taken = false;
    modelOn = !name.empty();
}

}  // namespace zev::rdd::test

extern "C" {

int stat(const char* path, struct stat* out) {
    static auto next = real<int (*)(const char*, struct stat*)>("stat");
    const int rc = next(path, out);
    return named(path) ? answer(rc, out) : rc;
}

int lstat(const char* path, struct stat* out) {
    static auto next = real<int (*)(const char*, struct stat*)>("lstat");
    const int rc = next(path, out);
    return named(path) ? answer(rc, out) : rc;
}

int fstat(int fd, struct stat* out) {
    static auto next = real<int (*)(int, struct stat*)>("fstat");
    const int rc = next(fd, out);
    return fdNamed(fd) ? answer(rc, out) : rc;
}

int fstatat(int dirfd, const char* path, struct stat* out, int flags) {
    static auto next = real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    const int rc = next(dirfd, path, out, flags);
    return named(path) ? answer(rc, out) : rc;
}

}  // extern "C"

#include "lock_probe_hook.h"

#include "fd_name.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/rdd/lock_offsets.h"

namespace zev::rdd::test {
namespace {
std::atomic<bool> armed{false};  // spares the guard at every other call
std::atomic<bool> everyCall{false};  // the locks fail too, not only the questions
std::mutex prefixMutex;
std::string failingPrefix;

// True when the question (or lock) `cmd` about `fd` is to fail.
bool fails(int fd, int cmd) {
    if (!armed) return false;
    if (cmd != F_OFD_GETLK && !(everyCall && (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW))) return false;
    const std::string name = bareNameOf(fd);
    std::lock_guard<std::mutex> guard(prefixMutex);
    return !failingPrefix.empty() && name.starts_with(failingPrefix);
}

std::atomic<bool> pointArmed{false};
std::string pointName;
std::function<void()> pointHook;

// The point's hook, taken away, when `cmd` on `fd` is the call it waits for.
std::function<void()> pointAfter(int fd, int cmd, const void* arg) {
    if (!pointArmed || (cmd != F_OFD_GETLK && cmd != F_OFD_SETLK) || !arg) return {};
    if (static_cast<const struct flock*>(arg)->l_start != lockoff::kOpen) return {};
    const std::string name = bareNameOf(fd);
    std::lock_guard<std::mutex> guard(prefixMutex);
    if (!pointArmed || name != pointName) return {};
    pointArmed = false;
    return std::exchange(pointHook, {});
}

using FcntlFn = int (*)(int, int, ...);
int pass(const char* name, int fd, int cmd, void* arg) {
    if (fails(fd, cmd)) {
        errno = ENOLCK;
        return -1;
    }
    static const auto plain = reinterpret_cast<FcntlFn>(::dlsym(RTLD_NEXT, "fcntl"));
    static const auto wide = reinterpret_cast<FcntlFn>(::dlsym(RTLD_NEXT, "fcntl64"));
    const int rc = (std::strcmp(name, "fcntl64") == 0 && wide ? wide : plain)(fd, cmd, arg);
    if (auto hook = pointAfter(fd, cmd, arg)) {
        const int err = errno;
        hook();
        errno = err;
    }
    return rc;
}
}  // namespace

void afterFirstOpenLockCallOn(const std::string& name, std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(prefixMutex);
    pointName = hook ? name : std::string();
    pointHook = std::move(hook);
    pointArmed = !pointName.empty();
}

void lockQuestionsFailFor(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(prefixMutex);
    failingPrefix = prefix;
    everyCall = false;
    armed = !prefix.empty();
}

void lockCallsFailFor(const std::string& prefix) {
    lockQuestionsFailFor(prefix);
    everyCall = !prefix.empty();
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

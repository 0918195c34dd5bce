#include "read_hook.h"

#include "fd_name.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace zev::rdd::test {
namespace {
std::atomic<bool> armed{false};  // spares the guard at every other read
std::mutex hookMutex;
std::string armedName;
std::function<void()> armedHook;

// The hook to run for a read of `fd`, taken away: only the first read of the file runs it.
std::function<void()> takeHookFor(int fd) {
    if (!armed) return {};
    std::lock_guard<std::mutex> guard(hookMutex);
    if (armedName.empty()) return {};
    if (armedName != bareNameOf(fd)) return {};
    armedName.clear();
    armed = false;
    return std::exchange(armedHook, {});
}
}  // namespace

void beforeFirstReadOf(const std::string& name, std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(hookMutex);
    armedName = hook ? name : std::string();
    armedHook = std::move(hook);
    armed = !armedName.empty();
}

}  // namespace zev::rdd::test

// Takes the place of the C library's pread for the whole test program.
extern "C" ssize_t pread(int fd, void* buf, size_t n, off_t off) {
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static const Pread real = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, "pread"));
    if (auto hook = zev::rdd::test::takeHookFor(fd)) hook();
    return real(fd, buf, n, off);
}

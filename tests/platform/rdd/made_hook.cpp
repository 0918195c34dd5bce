#include "made_hook.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace zev::rdd::test {
namespace {
std::atomic<bool> armed{false};  // spares the guard at every other file made
std::mutex hookMutex;
std::string armedPrefix;
std::function<void()> armedHook;
}  // namespace

void afterTemporaryFileMade(const std::string& prefix, std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(hookMutex);
    armedPrefix = hook ? prefix : std::string();
    armedHook = std::move(hook);
    armed = !armedPrefix.empty();
}

// The hook for a file made as `path`, taken away: it runs once.
std::function<void()> takeHookFor(const char* path) {
    if (!armed) return {};
    std::lock_guard<std::mutex> guard(hookMutex);
    const char* slash = std::strrchr(path, '/');
    if (armedPrefix.empty() || !std::string(slash ? slash + 1 : path).starts_with(armedPrefix)) return {};
    armedPrefix.clear();
    armed = false;
    return std::exchange(armedHook, {});
}

}  // namespace zev::rdd::test

// Takes the place of the C library's mkostemp for the whole test program.
extern "C" int mkostemp(char* tmpl, int flags) {
    using Mkostemp = int (*)(char*, int);
    static const Mkostemp real = reinterpret_cast<Mkostemp>(::dlsym(RTLD_NEXT, "mkostemp"));
    const int fd = real(tmpl, flags);
    if (fd >= 0)
        if (auto hook = zev::rdd::test::takeHookFor(tmpl)) hook();
    return fd;
}

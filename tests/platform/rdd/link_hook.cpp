#include "link_hook.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace zev::rdd::test {
namespace {
std::atomic<LinkModel> model{LinkModel::real};
std::atomic<bool> pointArmed{false};
std::mutex pointMutex;
std::string pointName;
std::function<void()> pointHook;
}  // namespace

void setLinkModel(LinkModel m) { model = m; }

void beforeNaming(const std::string& name, std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(pointMutex);
    pointName = hook ? name : std::string();
    pointHook = std::move(hook);
    pointArmed = !pointName.empty();
}

// Runs the point's hook when `to` is the name it waits for.
void atNaming(const char* to) {
    if (!pointArmed) return;
    const char* slash = std::strrchr(to, '/');
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(pointMutex);
        if (!pointArmed || pointName != (slash ? slash + 1 : to)) return;
        pointArmed = false;
        hook = std::exchange(pointHook, {});
    }
    hook();
}

}  // namespace zev::rdd::test

using zev::rdd::test::LinkModel;

extern "C" int link(const char* from, const char* to) {
    using Link = int (*)(const char*, const char*);
    static const Link real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    zev::rdd::test::atNaming(to);
    if (zev::rdd::test::model != LinkModel::real) {
        errno = EPERM;
        return -1;
    }
    return real(from, to);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static const Linkat real = reinterpret_cast<Linkat>(::dlsym(RTLD_NEXT, "linkat"));
    zev::rdd::test::atNaming(to);
    if (zev::rdd::test::model != LinkModel::real) {
        errno = EPERM;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const Renameat2 real = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    if (flags != 0) zev::rdd::test::atNaming(to);
    if (flags != 0 && zev::rdd::test::model == LinkModel::noLinksNorNoReplace) {
        errno = EINVAL;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

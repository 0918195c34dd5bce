#include "rename_hook.h"

#include <dlfcn.h>

namespace zev::rdd::test {
namespace {
std::function<void(const char*, const char*)>& hook() {
    static std::function<void(const char*, const char*)> h;
    return h;
}
}  // namespace

void setRenameHook(std::function<void(const char*, const char*)> h) { hook() = std::move(h); }

}  // namespace zev::rdd::test

// Takes the place of the C library's rename for the whole test program.
extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    if (zev::rdd::test::hook()) zev::rdd::test::hook()(from, to);
    return real(from, to);
}

#include "link_hook.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace zev::rdd::test {
namespace {
std::atomic<LinkModel> model{LinkModel::real};
}  // namespace

void setLinkModel(LinkModel m) { model = m; }

}  // namespace zev::rdd::test

using zev::rdd::test::LinkModel;

extern "C" int link(const char* from, const char* to) {
    using Link = int (*)(const char*, const char*);
    static const Link real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    if (zev::rdd::test::model != LinkModel::real) {
        errno = EPERM;
        return -1;
    }
    return real(from, to);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static const Linkat real = reinterpret_cast<Linkat>(::dlsym(RTLD_NEXT, "linkat"));
    if (zev::rdd::test::model != LinkModel::real) {
        errno = EPERM;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const Renameat2 real = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    if (flags != 0 && zev::rdd::test::model == LinkModel::noLinksNorNoReplace) {
        errno = EINVAL;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

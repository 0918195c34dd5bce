// The bare name of the file a descriptor of the test program has open, for the hooks that
// act on one file's calls.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace zev::rdd::test {

// "" when it is not known.
inline std::string bareNameOf(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return {};
    target[n] = 0;
    const char* slash = std::strrchr(target, '/');
    return slash ? slash + 1 : target;
}

}  // namespace zev::rdd::test

// A network client's attribute cache, modelled inside the test program: while it is on,
// stat(), lstat(), fstat() and fstatat() of a file of the given name answer what they
// answered when the model was turned on (NFS answers them from a cache for 3 to 60 s).
// Content reads and locks are not touched.
#pragma once

#include <string>

namespace zev::rdd::test {

// Turns the model on for files named `name` (a bare name); "" turns it off.
void cacheAttributesOf(const std::string& name);

// Turns the model on for its lifetime.
struct CachedAttributes {
    explicit CachedAttributes(const std::string& name) { cacheAttributesOf(name); }
    ~CachedAttributes() { cacheAttributesOf({}); }
};

}  // namespace zev::rdd::test

#pragma once
// Arrays are reference counted, so an array that holds itself is never freed. Tests that
// build such arrays on purpose (hostile expressions, the limits of AClone) open this scope
// around them; under LeakSanitizer what is allocated inside is not reported as a leak, and
// everything outside is still checked.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zev::test {

class SelfContainingArraysAllowed {
public:
    SelfContainingArraysAllowed() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~SelfContainingArraysAllowed() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    SelfContainingArraysAllowed(const SelfContainingArraysAllowed&) = delete;
    SelfContainingArraysAllowed& operator=(const SelfContainingArraysAllowed&) = delete;
};

}  // namespace zev::test

#include "platform/rdd/mapped_read.h"

#include <setjmp.h>
#include <signal.h>

#include <cstring>
#include <mutex>

namespace zev::rdd {

namespace {

// The copy running on this thread: its jump back and the source range it reads.
struct Guard {
    sigjmp_buf back;
    const char* lo;
    const char* hi;
};
thread_local Guard* volatile active = nullptr;

struct sigaction previous {};

void onBus(int sig, siginfo_t* info, void* ctx) {
    Guard* g = active;
    const char* at = static_cast<const char*>(info->si_addr);
    if (g && at >= g->lo && at < g->hi) siglongjmp(g->back, 1);
    // Not a mapped read of ours: whatever handled the signal before handles it now.
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(sig, info, ctx);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
        previous.sa_handler(sig);
        return;
    }
    // Returning re-runs the faulting access under the default action: the process ends.
    ::signal(SIGBUS, SIG_DFL);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBus;
        // Not blocked inside the handler: the jump back leaves the mask as it was.
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &previous);
    });
}

}  // namespace

bool copyFromMapping(void* dst, const void* src, size_t n) {
    installHandler();
    Guard g;
    g.lo = static_cast<const char*>(src);
    g.hi = g.lo + n;
    if (sigsetjmp(g.back, 0) != 0) {
        active = nullptr;
        return false;
    }
    active = &g;
    std::memcpy(dst, src, n);
    active = nullptr;
    return true;
}

}  // namespace zev::rdd

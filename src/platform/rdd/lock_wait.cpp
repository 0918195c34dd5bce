#include "platform/rdd/lock_wait.h"

#include "platform/rdd/lock_probe.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace zev::rdd {

namespace {

// The signal that breaks off a wait: one of the real-time signals, which nothing else of the
// program uses. Its handler does nothing; installed without SA_RESTART, so the waiting fcntl
// returns EINTR.
int wakeSignal() { return SIGRTMIN + 7; }

extern "C" void onWake(int) {}

bool installWake() {
    static const bool installed = [] {
        struct sigaction old {};
        if (::sigaction(wakeSignal(), nullptr, &old) != 0) return false;
        if (old.sa_handler == onWake) return true;
        if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) return false;  // someone else's
        struct sigaction sa {};
        sa.sa_handler = onWake;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        return ::sigaction(wakeSignal(), &sa, nullptr) == 0;
    }();
    return installed;
}

// A timer of the calling thread that sends it the wake signal; made at its first wait (and
// again in a child process, which inherits no timers), deleted when the thread ends.
struct ThreadTimer {
    timer_t id{};
    bool made = false;
    pid_t owner = 0;
    bool make() {
        if (made && owner == ::getpid()) return true;
        owner = ::getpid();
        struct sigevent ev {};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = wakeSignal();
#ifdef sigev_notify_thread_id
        ev.sigev_notify_thread_id = ::gettid();
#else
        ev._sigev_un._tid = ::gettid();
#endif
        made = ::timer_create(CLOCK_MONOTONIC, &ev, &id) == 0;
        return made;
    }
    ~ThreadTimer() {
        if (made && owner == ::getpid()) ::timer_delete(id);
    }
};
thread_local ThreadTimer threadTimer;

timespec toTimespec(std::chrono::milliseconds ms) {
    return {static_cast<time_t>(ms.count() / 1000), static_cast<long>(ms.count() % 1000) * 1000000L};
}

// One waiting lock call (F_OFD_SETLKW): an interruption is the bound's signal, not repeated.
bool waitForLock(int fd, short type, int64_t off, int64_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    return ::fcntl(fd, F_OFD_SETLKW, &fl) == 0;
}

}  // namespace


bool ofdLockWithin(int fd, short type, int64_t off, int64_t len, std::chrono::milliseconds within) {
    // No bounded wait to be had: one attempt.
    if (within.count() <= 0 || !installWake() || !threadTimer.make()) return ofdLock(fd, type, off, len);
    sigset_t wake, old;
    sigemptyset(&wake);
    sigaddset(&wake, wakeSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &wake, &old);
    // Sent at the bound and again every few ms after it: a signal that came before the fcntl
    // began waiting (the thread was held up in between) is followed by one that breaks it off.
    itimerspec t{};
    t.it_value = toTimespec(within);
    t.it_interval = toTimespec(std::min(within, std::chrono::milliseconds(5)));
    if (::timer_settime(threadTimer.id, 0, &t, nullptr) != 0) {
        threadTimer.made = false;
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return ofdLock(fd, type, off, len);
    }
    const bool granted = waitForLock(fd, type, off, len);
    const int err = errno;
    const itimerspec off0{};
    ::timer_settime(threadTimer.id, 0, &off0, nullptr);  // a signal already sent arrives here
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (granted) return true;
    errno = err == EINTR ? EAGAIN : err;
    return false;
}

}  // namespace zev::rdd

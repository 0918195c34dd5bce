// A workstation of the interleaving tests: a forked child that stops at the points its body
// marks (point()) until the test lets it go on, or that carries out one command at a time
// (command(), reply()). The test drives several of them through one interleaving after
// another. A station that waits for another one says so through the engine's wait hooks
// (WaitsTold) and stops at every round of that wait as at a point, so whether it is blocked
// is never taken from its silence: the test waits for what a running station says next, and
// lets only one run at a time.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>

#include "platform/rdd/station_waits.h"

namespace zev::rdd::test {

class SteppedStation {
public:
    // What a station tells the test.
    static constexpr char kAtPoint = 'p';   // stopped at a point, waits for go()
    static constexpr char kWaiting = 'w';   // waits for another workstation (told)
    static constexpr char kGone = 0;        // ended (or killed)
    static constexpr char kBusy = 1;        // nothing said within the time given
    // How long a running station is given to say something: far beyond any step, even on a
    // busy machine. A station silent for so long has hung.
    static constexpr int kLong = 60000;  // ms

    explicit SteppedStation(std::function<int(SteppedStation&)> body) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pair[0]);
            fd_ = pair[1];
            int rc = 1;
            try {
                rc = body(*this);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "station: %s\n", e.what());
                rc = 2;
            } catch (...) {
                rc = 3;
            }
            ::_exit(rc);
        }
        ::close(pair[1]);
        fd_ = pair[0];
    }
    ~SteppedStation() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0 && !joined_) {
            ::kill(pid_, SIGKILL);
            join();
        }
    }
    SteppedStation(const SteppedStation&) = delete;
    SteppedStation& operator=(const SteppedStation&) = delete;

    // ---- in the station
    // Tells the test it is at a point and waits until it may go on.
    void point() { stop(kAtPoint); }
    // Tells the test it waits for another workstation and waits until it may try again.
    void waits() { stop(kWaiting); }
    // The next command of the test (0 when the test has gone).
    char command() { return hear(); }
    void reply(char c) { say(c); }

    // ---- in the test
    // Lets a station stopped at a point go on, and waits up to `ms` for what it says next.
    char go(int ms) {
        say('g');
        return next(ms);
    }
    void send(char c) { say(c); }
    // What the station says next, within `ms` (kBusy when nothing).
    char next(int ms) {
        pollfd p{fd_, POLLIN, 0};
        int r;
        do r = ::poll(&p, 1, ms);
        while (r < 0 && errno == EINTR);
        if (r == 0) return kBusy;
        return hear();
    }
    void kill() { ::kill(pid_, SIGKILL); }
    // Exit code; 128 + signal for a station that was killed.
    int join() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        joined_ = true;
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid() const { return pid_; }

    static constexpr int kTestGone = 125;

private:
    void stop(char said) {
        say(said);
        if (hear() != 'g') ::_exit(kTestGone);
    }
    void say(char c) { [[maybe_unused]] auto n = ::send(fd_, &c, 1, MSG_NOSIGNAL); }
    char hear() {
        char c;
        ssize_t n;
        do n = ::read(fd_, &c, 1);
        while (n < 0 && errno == EINTR);
        return n == 1 ? c : kGone;
    }
    int fd_ = -1;
    pid_t pid_ = -1;
    bool joined_ = false;
};

// The wait hooks of a station: at every round of a wait for another workstation it tells the
// test it waits (kWaiting) and stops until the test lets it try again, so a wait ends at a step
// the test takes, never at a moment the machine's load decides.
class WaitsTold : public WaitHooks {
public:
    explicit WaitsTold(SteppedStation& me) : me_(me) { setWaitHooks(this); }
    ~WaitsTold() override { setWaitHooks(nullptr); }
    bool waiting(const StationWait&, std::chrono::milliseconds) override {
        me_.waits();
        return true;
    }

private:
    SteppedStation& me_;
};

}  // namespace zev::rdd::test

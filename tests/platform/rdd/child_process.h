// A second process for multi-workstation tests: runs a function in a forked child; parent
// and child hand the turn to each other through a socket pair. The end of either side never
// ends the other by a signal, nor leaves it waiting: a child whose parent has gone ends, and a
// parent waiting for a child that has ended fails its test.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>

namespace zev::rdd::test {

class ChildProcess {
public:
    explicit ChildProcess(std::function<int(ChildProcess&)> body) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            inChild_ = true;
            ::close(pair[0]);
            turn_ = pair[1];
            int rc = 1;
            try {
                rc = body(*this);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child: %s\n", e.what());
                rc = 2;
            } catch (...) {
                rc = 3;
            }
            ::_exit(rc);
        }
        ::close(pair[1]);
        turn_ = pair[0];
    }
    ~ChildProcess() {
        if (turn_ >= 0) ::close(turn_);  // a child still waiting for its turn ends
        if (pid_ > 0 && !joined_) join();
    }

    // Passes the turn to the other side and waits until it passes it back.
    void handOver() {
        signal();
        wait();
    }
    void signal() {
        char c = 1;
        [[maybe_unused]] auto n = ::send(turn_, &c, 1, MSG_NOSIGNAL);
    }
    void wait() {
        char c;
        ssize_t n;
        do n = ::read(turn_, &c, 1);
        while (n < 0 && errno == EINTR);
        if (n == 1) return;
        if (inChild_) ::_exit(kParentGone);
        ADD_FAILURE() << "the child process " << pid_ << " ended without handing the turn back";
    }
    // The exit code of a child whose parent ended while the child waited for its turn.
    static constexpr int kParentGone = 125;
    // What join() answers for a child that ended by killHere().
    static constexpr int kKilled = 128 + SIGKILL;

    // Ends the calling process at once, as a workstation switched off or killed would end:
    // from any thread, with threads still running or not yet joined, and nothing run at exit
    // (a sanitizer's end-of-process checks included, which would change the exit code).
    [[noreturn]] static void killHere() {
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }

    pid_t pid() const { return pid_; }

    // Exit code of the child; kKilled when it was killed, -1 for any other signal.
    int join() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        joined_ = true;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return kKilled;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int turn_ = -1;
    pid_t pid_ = -1;
    bool inChild_ = false;
    bool joined_ = false;
};

}  // namespace zev::rdd::test

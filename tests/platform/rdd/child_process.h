// A second process for multi-workstation tests: runs a function in a forked child; parent
// and child hand the turn to each other through two pipes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>

namespace zev::rdd::test {

class ChildProcess {
public:
    explicit ChildProcess(std::function<int(ChildProcess&)> body) {
        if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            inChild_ = true;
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
    }
    ~ChildProcess() {
        if (pid_ > 0 && !joined_) join();
    }

    // Passes the turn to the other side and waits until it passes it back.
    void handOver() {
        signal();
        wait();
    }
    void signal() {
        char c = 1;
        [[maybe_unused]] auto n = ::write(inChild_ ? toParent_[1] : toChild_[1], &c, 1);
    }
    void wait() {
        char c;
        [[maybe_unused]] auto n = ::read(inChild_ ? toChild_[0] : toParent_[0], &c, 1);
    }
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
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool inChild_ = false;
    bool joined_ = false;
};

}  // namespace zev::rdd::test

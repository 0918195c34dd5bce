// A helper program a test talks to line by line: commands on its standard input, one answer
// line each on its standard output, its standard error kept in a log file of its own.
//
// Its end never ends the test program: commands go out without SIGPIPE (its input is a socket,
// written with MSG_NOSIGNAL), and once it has ended its end is noted: exit status, the last
// commands and answers, the end of its log. A test that still needs it (a command, an answer)
// fails with that note, as does an end other than exit code 0. Every wait is bounded; a
// program that gives no answer within the bound is killed and the note says what was awaited.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zev::test {

class LineProcess {
public:
    using Clock = std::chrono::steady_clock;
    // Long enough for an answer or an end on a machine at load 20, under a sanitizer too.
    static constexpr std::chrono::seconds kWait{180};

    explicit LineProcess(const std::vector<std::string>& argv) : name_(argv.at(0)) {
        int in[2], out[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) throw std::runtime_error("no socket pair");
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        char log[] = "/tmp/zev_helper_log_XXXXXX";
        const int logFd = ::mkostemp(log, O_CLOEXEC);
        if (logFd < 0) throw std::runtime_error("no log file");
        log_ = log;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[1], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, logFd, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawn(&pid_, name_.c_str(), &fa, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[1]);
        ::close(out[1]);
        ::close(logFd);
        to_ = in[0];
        from_ = out[0];
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + name_ + ": " + std::strerror(rc));
        }
    }
    // Closes its input, which ends it, and waits for its end.
    ~LineProcess() {
        closeInput();
        reap("its end after its input was closed");
        if (ended_ && !meantToEnd_ && !(WIFEXITED(status_) && WEXITSTATUS(status_) == 0)) fail();
        if (from_ >= 0) ::close(from_);
        std::error_code ec;
        if (!failed_) std::filesystem::remove(log_, ec);
    }
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    // Sends a command without waiting for its answer; false (and the test fails) when the
    // program has ended.
    bool send(const std::string& command) {
        remember(commands_, command);
        const std::string line = command + "\n";
        for (size_t done = 0; to_ >= 0 && done < line.size();) {
            const ssize_t n = ::send(to_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            done += static_cast<size_t>(n);
            if (done == line.size()) return true;
        }
        closeInput();
        reap("its end, having found its input closed");
        fail();
        return false;
    }
    // The next answer line; "<eof>" (and the test fails) when the program has ended or gave
    // none within the wait.
    std::string read(std::chrono::milliseconds wait = kWait) {
        const auto until = Clock::now() + wait;
        for (;;) {
            if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                remember(answers_, line);
                return line;
            }
            if (from_ < 0) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd p{from_, POLLIN, 0};
            const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                waited_ = "an answer (waited " + std::to_string(wait.count()) + " ms)";
                kill();
                break;
            }
            char chunk[4096];
            const ssize_t n = ::read(from_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                reap("its end, having closed its output");
                break;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        fail();
        return "<eof>";
    }
    std::string ask(const std::string& command) { return send(command) ? read() : "<eof>"; }

    pid_t pid() const { return pid_; }
    // An end the test brings about: waits (bounded) for the program to end by itself (true when
    // it exited with code 0), or kills it (a workstation switched off, also one that is
    // stopped). Neither fails the test.
    bool awaitEnd() {
        reap("the end the test waited for");
        return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }
    void killNow() {
        kill();
        meantToEnd_ = true;
    }
    // The program may end from now on (the test makes it die): its end fails nothing.
    void mayEnd() { meantToEnd_ = true; }

    // Whether the program has ended, and how: its exit status, the last commands and answers,
    // the end of its log.
    bool ended() const { return ended_; }
    std::string note() const {
        std::ostringstream s;
        s << name_ << " (process " << pid_ << ") ";
        if (!ended_) s << "still runs";
        else if (!waited_.empty()) s << "was killed by the test after waiting in vain for " << waited_;
        else if (WIFEXITED(status_)) s << "has ended with exit code " << WEXITSTATUS(status_);
        else if (WIFSIGNALED(status_)) s << "has ended by signal " << WTERMSIG(status_) << " (" << ::strsignal(WTERMSIG(status_)) << ")";
        s << "\n  last commands:";
        for (const std::string& c : commands_) s << " [" << c << "]";
        s << "\n  last answers:";
        for (const std::string& a : answers_) s << " [" << a << "]";
        s << "\n  its log (" << log_ << "), last lines:\n" << logTail();
        return s.str();
    }

private:
    static void remember(std::deque<std::string>& last, const std::string& line, size_t keep = 6) {
        last.push_back(line);
        if (last.size() > keep) last.pop_front();
    }
    void closeInput() {
        if (to_ >= 0) ::close(to_);
        to_ = -1;
    }
    // Waits for the end of the program, at most the wait; kills it after that.
    void reap(const std::string& what) {
        if (ended_ || pid_ <= 0) return;
        const auto until = Clock::now() + kWait;
        for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
            const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) break;
            if (Clock::now() >= until) {
                waited_ = what + " (waited " + std::to_string(kWait.count()) + " s)";
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status_, 0);
                break;
            }
            std::this_thread::sleep_for(pause);
        }
        ended_ = true;
        closeInput();
    }
    void kill() {
        if (!ended_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            ended_ = true;
        }
        closeInput();
        if (from_ >= 0) ::close(from_);
        from_ = -1;
    }
    // The test fails with the note, once.
    void fail() {
        if (failed_ || meantToEnd_) return;
        failed_ = true;
        ADD_FAILURE() << note();
    }
    std::string logTail() const {
        std::ifstream in(log_);
        std::deque<std::string> lines;
        for (std::string l; std::getline(in, l);) remember(lines, l, 30);
        std::string tail;
        for (const std::string& l : lines) tail += "    " + l + "\n";
        return tail;
    }

    std::string name_, log_, buffer_, waited_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1, status_ = 0;
    bool ended_ = false, failed_ = false, meantToEnd_ = false;
    std::deque<std::string> commands_, answers_;
};

}  // namespace zev::test

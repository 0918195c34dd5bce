// A second workstation (the e2e_station program) on the test's working directory, driven
// line by line through its standard input and output.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

extern char** environ;

namespace zev::e2e {

class Station {
public:
    // The station program by default, or another program that speaks the same way.
    explicit Station(const char* program = ZEV_E2E_STATION) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("station: no pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        char* argv[] = {const_cast<char*>(program), nullptr};
        if (posix_spawn(&pid_, program, &fa, nullptr, argv, environ) != 0)
            throw std::runtime_error("station: cannot start");
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~Station() {
        if (to_) {
            std::fputs("quit\n", to_);
            std::fclose(to_);
        }
        if (from_) std::fclose(from_);
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Sends a command without waiting for its answer.
    void send(const std::string& command) {
        std::fputs((command + "\n").c_str(), to_);
        std::fflush(to_);
    }
    // The next answer line.
    std::string read() {
        char buf[512];
        if (!std::fgets(buf, sizeof buf, from_)) return "<eof>";
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }
    std::string ask(const std::string& command) {
        send(command);
        return read();
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

}  // namespace zev::e2e

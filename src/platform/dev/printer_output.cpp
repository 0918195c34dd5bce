#include "platform/dev/printer_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

extern char** environ;

namespace zev::dev {

namespace {

std::string& queueProgram() {
    static std::string p = "lp";
    return p;
}

std::string spoolName(const std::string& workDir) {
    static std::atomic<int> counter{0};
    std::string base = "spool-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".prn";
    if (workDir.empty() || workDir == ".") return base;
    return workDir.back() == '/' ? workDir + base : workDir + "/" + base;
}

}  // namespace

void PrinterOutput::setQueueProgram(std::string program) { queueProgram() = std::move(program); }

bool PrinterOutput::open(const PrintTarget& t, bool additive, const std::string& workDir) {
    close();
    target_ = t;
    int flags = O_WRONLY | O_CLOEXEC;
    std::string path = t.path;
    switch (t.kind) {
    case PrintTarget::File: flags |= O_CREAT | (additive ? O_APPEND : O_TRUNC); break;
    case PrintTarget::Device: flags |= O_NOCTTY | O_APPEND; break;
    case PrintTarget::Queue:
        spool_ = spoolName(workDir);
        path = spool_;
        flags |= O_CREAT | O_TRUNC;
        break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) spool_.clear();
    return fd_ >= 0;
}

bool PrinterOutput::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void PrinterOutput::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (target_.kind == PrintTarget::Queue && !spool_.empty()) {
        if (submitQueue()) ::unlink(spool_.c_str());
    }
    spool_.clear();
}

bool PrinterOutput::submitQueue() {
    // lp -d <queue> -o raw <spool file>: every value one argument, no shell.
    std::vector<std::string> args = {queueProgram(), "-d", target_.queue, "-o", "raw", spool_};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zev::dev

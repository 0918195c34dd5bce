#include "platform/dev/printer_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/program_files.h"

extern char** environ;

namespace zev::dev {

namespace {

std::string& queueProgram() {
    static std::string p = "lp";
    return p;
}

using namespace zev::literals;

constexpr const char* kProgramFileRefusal = "Druckziel ist eine Tabellen-, Index-, Memo- oder Protokolldatei";

bool sameFile(const struct stat& a, const struct stat& b) {
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Another descriptor of this process has the file (or the device) open.
bool heldOpen(int fd, const struct stat& st) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir("/proc/self/fd"), ::closedir);
    if (!d) return false;
    const int listing = ::dirfd(d.get());
    while (dirent* e = ::readdir(d.get())) {
        char* end = nullptr;
        const long other = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || other == fd || other == listing) continue;
        struct stat o {};
        if (::fstat(static_cast<int>(other), &o) == 0 && sameFile(st, o)) return true;
    }
    return false;
}

// The file is a table, index, memo or journal file of the working directory (under any name or
// link).
bool isTableFileOf(const std::string& workDir, const struct stat& st) {
    const std::string dir = workDir.empty() ? "." : workDir;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return false;
    while (dirent* e = ::readdir(d.get())) {
        if (!isProgramFileName(e->d_name)) continue;
        struct stat o {};
        if (::stat((dir + "/" + e->d_name).c_str(), &o) == 0 && sameFile(st, o)) return true;
    }
    return false;
}

std::string spoolName(const std::string& workDir) {
    static std::atomic<int> counter{0};
    std::string base = "spool-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".prn";
    if (workDir.empty() || workDir == ".") return base;
    return workDir.back() == '/' ? workDir + base : workDir + "/" + base;
}

}  // namespace

void PrinterOutput::setQueueProgram(std::string program) { queueProgram() = std::move(program); }

std::string PrinterOutput::refusalOf(int fd, const PrintTarget& t, const std::string& workDir) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "Druckziel nicht lesbar";
    if (t.kind == PrintTarget::Device && !S_ISCHR(st.st_mode)) return "Druckziel ist kein Druckeranschluss"_cp;
    if (t.kind == PrintTarget::File && !S_ISREG(st.st_mode)) return "Druckziel ist keine gewöhnliche Datei"_cp;
    if (heldOpen(fd, st)) return "Druckziel ist eine Datei, die das Programm geöffnet hat"_cp;
    if (isTableFileOf(workDir, st)) return kProgramFileRefusal;
    return {};
}

bool PrinterOutput::open(const PrintTarget& t, bool additive, const std::string& workDir) {
    close();
    target_ = t;
    refusal_.clear();
    // The rule of every file a stored program writes; checked again on the opened file below.
    if (t.kind == PrintTarget::File) {
        if (std::string why = fileRefusal(t.path, FileUse::write); !why.empty()) {
            refusal_ = "Druckziel nicht zulässig: "_cp + why;
            return false;
        }
    }
    // Not truncated on open: a file is emptied only once it is known to be a print file.
    // Non-blocking while opening, so a pipe or a device that waits cannot hang the program.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    std::string path = t.path;
    switch (t.kind) {
    case PrintTarget::File: flags |= O_CREAT | O_NOFOLLOW | (additive ? O_APPEND : 0); break;
    case PrintTarget::Device: flags |= O_APPEND; break;
    case PrintTarget::Queue:
        spool_ = spoolName(workDir);
        path = spool_;
        flags |= O_CREAT | O_TRUNC;
        break;
    }
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) {
        // A print file is a file of the working directory, not a link to one elsewhere.
        if (errno == ELOOP) refusal_ = "Druckziel ist ein Verweis auf eine andere Datei";
        spool_.clear();
        return false;
    }
    if (t.kind != PrintTarget::Queue) refusal_ = refusalOf(fd_, t, workDir);
    const bool emptied = additive || t.kind != PrintTarget::File || !refusal_.empty() || ::ftruncate(fd_, 0) == 0;
    if (!refusal_.empty() || !emptied) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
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

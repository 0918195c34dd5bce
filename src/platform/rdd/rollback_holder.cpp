#include "platform/rdd/rollback_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal_format.h"
#include "platform/rdd/journal_internal.h"
#include "platform/rdd/journal_names.h"

namespace zev::rdd {

namespace {

constexpr const char* kNotePrefix = ".zevrollback-";
constexpr const char* kNoteHead = "ZEVROLLBACK 1";
constexpr size_t kMaxNoteBytes = 128;

}  // namespace

RollbackHolder::RollbackHolder(const std::string& journalPath) {
    const std::string path = journalNotePath(journalPath, kNotePrefix);
    if (path.empty()) return;
    const size_t slash = path.rfind('/');
    std::string temp = slash == std::string::npos ? "." + path + ".XXXXXX"
                                                  : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return;
    ::fchmod(fd, 0644);  // read by the other workstations, whoever runs them
    const std::string text = std::string(kNoteHead) + "\n" + jrnl::workstation() + "\n";
    // Held before it has its name, so no reader ever finds it there unheld; it replaces the
    // note of a workstation that died in the same rollback.
    if (!holdAsOpen(fd) || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        ::close(fd);
        return;
    }
    fd_ = fd;
    path_ = path;
}

RollbackHolder::~RollbackHolder() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool rollbackHolder(const std::string& journalPath, std::string& host, long& pid) {
    const std::string path = journalNotePath(journalPath, kNotePrefix);
    std::string text;
    bool held = false;
    if (path.empty() || !readNote(path, kMaxNoteBytes, text, &held) || !held) return false;
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.size() == 2 && lines[0] == kNoteHead && parseWorkstation(lines[1], host, pid);
}

bool rollbackHolderOf(const std::string& filePath, std::string& host, long& pid) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(filePath, ec).lexically_normal();
    const std::string dir = file.parent_path().string();
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        const std::string journal = noteJournalName(n, kNotePrefix);
        if (journal.empty()) continue;
        const std::string journalPath = dir + "/" + journal;
        std::string h;
        long p = 0;
        if (!rollbackHolder(journalPath, h, p)) continue;
        try {
            FileHandle j = FileHandle::openExact(journalPath, false, false);
            if (!j.isOpen()) continue;
            const jformat::Parsed parsed = jformat::parse(j, dir);
            for (const jformat::Parsed::Entry& entry : parsed.entries)
                if (fs::path(jrnl::pathInDir(dir, entry.name)).lexically_normal() == file) {
                    host = h;
                    pid = p;
                    return true;
                }
        } catch (const std::exception&) {
            // gone meanwhile, or unreadable: it names nothing
        }
    }
    return false;
}

void removeLeftHolderNotes(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        // A note's temporary file whose writer died before it had its name.
        if (n.starts_with(std::string(".") + kNotePrefix)) {
            if (!isFileHeld(e.path().string())) fs::remove(e.path(), ec);
            continue;
        }
        if (!n.starts_with(kNotePrefix) || !n.ends_with(jname::kNoteSuffix)) continue;
        // A note that stands for no journal's name is as left over as one whose journal is gone.
        const std::string journal = noteJournalName(n, kNotePrefix);
        if ((!journal.empty() && fs::exists(dir + "/" + journal, ec)) || isFileHeld(e.path().string())) continue;
        fs::remove(e.path(), ec);
    }
}

}  // namespace zev::rdd

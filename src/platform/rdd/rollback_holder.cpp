#include "platform/rdd/rollback_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal_format.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/lock_probe.h"

namespace zev::rdd {

namespace {

constexpr const char* kNotePrefix = jname::kRollbackPrefix;
constexpr const char* kNoteHead = "ZEVROLLBACK 1";
constexpr size_t kMaxNoteBytes = 128;

}  // namespace

RollbackHolder::RollbackHolder(const std::string& journalPath) {
    const std::string path = journalNotePath(journalPath, kNotePrefix);
    if (path.empty()) return;
    // It replaces the note of a workstation that died in the same rollback.
    fd_ = makeHeldNote(path, std::string(kNoteHead) + "\n" + workstation() + "\n");
    if (fd_ >= 0) path_ = path;
}

RollbackHolder::~RollbackHolder() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool rollbackHolder(const std::string& journalPath, std::string& host, long& pid) {
    const std::string path = journalNotePath(journalPath, kNotePrefix);
    std::vector<std::string> lines;
    return !path.empty() && readHeldNote(path, kMaxNoteBytes, kNoteHead, lines, host, pid) && lines.size() == 2;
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
                if (fs::path(jformat::pathInDir(dir, entry.name)).lexically_normal() == file) {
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
        const bool temp = !noteJournalName(noteOfTempName(n), kNotePrefix).empty();
        const std::string journal = noteJournalName(n, kNotePrefix);
        if ((!temp && journal.empty()) || !isPlainFileOrTold(e.path().string())) continue;
        // A note's temporary file whose writer died before it had its name.
        if (temp) {
            eraseIfNotHeld(e.path().string());
            continue;
        }
        // A note whose journal is gone.
        if (!fs::exists(fs::symlink_status(dir + "/" + journal, ec))) eraseIfNotHeld(e.path().string());
    }
}

}  // namespace zev::rdd

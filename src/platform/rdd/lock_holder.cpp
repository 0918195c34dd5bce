#include "platform/rdd/lock_holder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/lock_probe.h"

namespace zev::rdd {

namespace {

constexpr const char* kNotePrefix = jname::kHoldsPrefix;
constexpr const char* kNoteHead = "ZEVHOLDS 1";
constexpr size_t kMaxNoteBytes = 4096;
constexpr char kWaitMark = '<';  // never in a file name the tables come with

// Another workstation's note as read.
struct OtherNote {
    std::string station;
    std::set<std::string> files;
    std::string waitingFor;
};
std::vector<OtherNote> otherNotes(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<OtherNote> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (!isStationNoteName(n, kNotePrefix)) continue;
        std::vector<std::string> lines;
        std::string host;
        long pid = 0;
        if (!readHeldNote(e.path().string(), kMaxNoteBytes, kNoteHead, lines, host, pid)) continue;
        OtherNote note{lines[1], {}, {}};
        if (note.station == workstation()) continue;
        for (size_t i = 2; i < lines.size(); ++i) {
            if (lines[i].starts_with(kWaitMark)) note.waitingFor = lines[i].substr(1);
            else note.files.insert(lines[i]);
        }
        out.push_back(std::move(note));
    }
    return out;
}

// This process's note while a save holds file locks.
struct HeldNote {
    std::string dir, path;
    int fd = -1;
    std::set<std::string> files;
    std::string waitingFor;
};
HeldNote& held() {
    static HeldNote n;
    return n;
}

bool makeNote(HeldNote& n, const std::string& dir) {
    const std::string path = dir + "/" + stationNoteName(kNotePrefix, hostName(), ::getpid());
    const int fd = makeHeldNote(path, "");
    if (fd < 0) return false;
    n = HeldNote{dir, path, fd, {}, {}};
    return true;
}

// The note's directory and the file's bare name.
std::pair<std::string, std::string> placeOf(const FileHandle& f) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(f.path(), ec).lexically_normal();
    return {file.parent_path().string(), file.filename().string()};
}

void writeNote(const HeldNote& n) {
    std::string text = std::string(kNoteHead) + "\n" + workstation() + "\n";
    for (const std::string& listed : n.files) text += listed + "\n";
    if (!n.waitingFor.empty()) text += kWaitMark + n.waitingFor + "\n";
    if (text.size() > kMaxNoteBytes) return;
    if (::pwrite(n.fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return;
    ::ftruncate(n.fd, static_cast<off_t>(text.size()));
}

}  // namespace

void noteFileLockHeld(const FileHandle& f) {
    const auto [dir, name] = placeOf(f);
    HeldNote& n = held();
    if (n.fd >= 0 && n.dir != dir) return;  // one directory per save
    if (n.fd < 0 && !makeNote(n, dir)) return;
    if (n.files.insert(name).second) writeNote(n);
}

void forgetFileLockHeld(const FileHandle& f) {
    HeldNote& n = held();
    if (n.fd < 0) return;
    const auto [dir, name] = placeOf(f);
    if (dir == n.dir && n.files.erase(name)) writeNote(n);
}

void forgetFileLocksHeld() {
    HeldNote& n = held();
    if (n.fd < 0) return;
    ::unlink(n.path.c_str());
    ::close(n.fd);
    n = HeldNote{};
}

void noteWaitingFor(const FileHandle* f) {
    HeldNote& n = held();
    if (n.fd < 0) return;
    std::string name;
    if (f) {
        const auto [dir, bare] = placeOf(*f);
        if (dir != n.dir) return;
        name = bare;
    }
    if (name == n.waitingFor) return;
    n.waitingFor = name;
    writeNote(n);
}

bool waitGivesWay(const std::string& filePath) {
    const HeldNote& n = held();
    if (n.fd < 0) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(filePath, ec).lexically_normal();
    if (file.parent_path().string() != n.dir) return false;
    const std::vector<OtherNote> notes = otherNotes(n.dir);
    // From the file waited for to its holder, to the file that one waits for, and on: a
    // circle when it comes back to a file this save holds.
    std::set<std::string> stations{workstation()};
    std::string wanted = file.filename().string();
    for (size_t step = 0; step <= notes.size(); ++step) {
        const auto holder = std::find_if(notes.begin(), notes.end(), [&](const OtherNote& o) { return o.files.count(wanted); });
        if (holder == notes.end() || holder->waitingFor.empty() || !stations.insert(holder->station).second) return false;
        if (n.files.count(holder->waitingFor)) return *stations.rbegin() == workstation();
        wanted = holder->waitingFor;
    }
    return false;
}

bool fileLockHolder(const std::string& filePath, std::string& host, long& pid) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(filePath, ec).lexically_normal();
    const std::string name = file.filename().string();
    for (const auto& e : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string n = e.path().filename().string();
        if (!isStationNoteName(n, kNotePrefix)) continue;
        std::vector<std::string> lines;
        std::string h;
        long p = 0;
        if (!readHeldNote(e.path().string(), kMaxNoteBytes, kNoteHead, lines, h, p)) continue;
        for (size_t i = 2; i < lines.size(); ++i)
            if (lines[i] == name) {
                host = h;
                pid = p;
                return true;
            }
    }
    return false;
}

void removeLeftLockNotes(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (!isStationNoteName(n, kNotePrefix) && !isStationNoteName(noteOfTempName(n), kNotePrefix)) continue;
        if (isPlainFileOrTold(e.path().string())) eraseIfNotHeld(e.path().string());
    }
}

}  // namespace zev::rdd

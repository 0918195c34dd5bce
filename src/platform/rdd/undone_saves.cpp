#include "platform/rdd/undone_saves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rt/error.h"

namespace zev::rdd {

namespace {

constexpr const char* kRecordPrefix = jname::kUndonePrefix;
constexpr const char* kRecordHead = "ZEVUNDONE 1";

// A description as a record keeps it: one line of printable bytes, bounded.
std::string oneLine(const std::string& s) {
    std::string out = s.substr(0, kMaxUndoneDescription);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

bool printable(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool digits(const std::string& s, size_t max) {
    return !s.empty() && s.size() <= max && s.find_first_not_of("0123456789") == std::string::npos;
}

// The record's content checked line by line; false when any check fails.
bool parseRecord(const std::string& text, UndoneSave& out) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() != 4 || lines[0] != kRecordHead) return false;
    if (lines[1].empty() || lines[1].size() > kMaxUndoneDescription || !printable(lines[1])) return false;
    if (!parseWorkstation(lines[2], out.undoneByHost, out.undoneByPid)) return false;
    if (!digits(lines[3], 12)) return false;
    out.description = lines[1];
    out.when = std::stoll(lines[3]);
    return true;
}

}  // namespace

std::string undoneRecordName(const std::string& journalName) { return journalNoteName(journalName, kRecordPrefix); }

bool recordUndoneSave(const std::string& journalPath, const std::string& description) {
    const std::string path = journalNotePath(journalPath, kRecordPrefix);
    if (path.empty()) return false;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::string text = std::string(kRecordHead) + "\n" + oneLine(description) + "\n" + workstation() +
                             "\n" + std::to_string(now.count()) + "\n";
    try {
        FileHandle f = FileHandle::createTemp(path);
        f.writeNow(0, text.data(), text.size());
        f.syncNow();
        if (!f.linkTo(path)) return true;  // recorded already (a rollback run twice)
        syncDirectoryOf(path);
        return true;
    } catch (const RtError&) {
        return false;
    }
}

std::vector<UndoneSave> takeUndoneSaves(const std::string& dir) {
    namespace fs = std::filesystem;
    const std::string mine = std::string(kRecordPrefix) + hostName() + "-";
    std::vector<std::pair<std::string, UndoneSave>> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
        const std::string name = e.path().filename().string();
        const std::string record = noteOfTempName(name);
        const bool temp = record.starts_with(mine) && !noteJournalName(record, kRecordPrefix).empty();
        const bool own = name.starts_with(mine) && !noteJournalName(name, kRecordPrefix).empty();
        if ((!temp && !own) || !isPlainFileOrTold(e.path().string())) continue;
        // A record's temporary file whose writer is gone.
        if (temp) {
            eraseIfNotHeld(e.path().string());
            continue;
        }
        if (found.size() >= kMaxUndoneRecords) continue;
        std::string text;
        UndoneSave u;
        const bool ok = readNote(e.path().string(), kMaxUndoneRecordBytes, text) && parseRecord(text, u);
        ::unlink(e.path().c_str());  // a record is told once; a damaged one is of no use
        if (ok) found.emplace_back(name, std::move(u));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second.when < b.second.when; });
    std::vector<UndoneSave> out;
    for (auto& [name, u] : found) out.push_back(std::move(u));
    return out;
}

}  // namespace zev::rdd

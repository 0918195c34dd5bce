#include "platform/rdd/journal_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/lock_probe.h"

namespace zev::rdd {

namespace {

std::string bareName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isDigits(const std::string& s, size_t most) {
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A host as hostName makes it: letters, digits and '_', at most HOST_NAME_MAX (64).
bool isHost(const std::string& s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) { return isAlnum(c) || c == '_'; });
}

// A process number.
bool isPid(const std::string& s) { return isDigits(s, 9); }

// A save's number as the journal's name has it: its count, or "mem" (journal.cpp).
bool isSaveNumber(const std::string& s) { return isDigits(s, 20) || s == "mem"; }

// The host and process of "<host>-<pid>"; false when `s` is not of that form.
bool parseStation(const std::string& s, std::string& host, long& pid) {
    const size_t dash = s.find('-');
    if (dash == std::string::npos || !isHost(s.substr(0, dash)) || !isPid(s.substr(dash + 1))) return false;
    host = s.substr(0, dash);
    pid = std::strtol(s.c_str() + dash + 1, nullptr, 10);
    return true;
}

constexpr const char* kBackupSuffix = ".bak";
constexpr const char* kPartSuffix = ".part";

// What stands in `name` between `prefix` and `suffix` (not empty); false when `name` is not
// of that form.
bool between(const std::string& name, const std::string& prefix, const std::string& suffix, std::string& middle) {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return true;
}

// "<host>-<pid>-<n>" of a bare journal name; false when it is not one.
bool journalBody(const std::string& name, std::string& body) {
    return between(name, jname::kJournalPrefix, jname::kJournalSuffix, body);
}

// The host and process of "<host>-<pid>-<n>" (the host has no '-').
bool stationOfBody(const std::string& body, std::string& host, long& pid) {
    const size_t b = body.rfind('-');
    return b != std::string::npos && isSaveNumber(body.substr(b + 1)) && parseStation(body.substr(0, b), host, pid);
}

// The name a temporary file was made for: "." + that name + "." + six letters or digits
// (mkstemp's); "" when `name` is not of that form.
std::string tempFileBase(const std::string& name) {
    constexpr size_t kUnique = 6;
    if (name.size() < kUnique + 3 || name[0] != '.' || name[name.size() - kUnique - 1] != '.' ||
        !std::all_of(name.end() - kUnique, name.end(), isAlnum))
        return {};
    return name.substr(1, name.size() - kUnique - 2);
}

}  // namespace

std::string journalName(const std::string& host, long pid, const std::string& n) {
    return jname::kJournalPrefix + host + "-" + std::to_string(pid) + "-" + n + jname::kJournalSuffix;
}

std::string journalTempStem(const std::string& dir, const std::string& host, long pid) {
    // createTemp puts the '.' before it and the unique end after it.
    return dir + "/" + std::string(jname::kJournalPrefix).substr(1) + host + "-" + std::to_string(pid) + jname::kTempMark;
}

bool isJournalTempName(const std::string& name) {
    std::string station, host;
    long pid = 0;
    return between(tempFileBase(name), std::string(jname::kJournalPrefix).substr(1), jname::kTempMark, station) &&
           parseStation(station, host, pid);
}

bool isJournalName(const std::string& fileName) {
    std::string host;
    long pid = 0;
    return journalStation(fileName, host, pid);
}

bool journalStation(const std::string& journalName, std::string& host, long& pid) {
    std::string body;
    return journalBody(bareName(journalName), body) && stationOfBody(body, host, pid);
}

std::string journalNoteName(const std::string& journalName, const std::string& prefix) {
    std::string body, host;
    long pid = 0;
    if (!journalBody(bareName(journalName), body) || !stationOfBody(body, host, pid)) return {};
    return prefix + body + jname::kNoteSuffix;
}

std::string journalNotePath(const std::string& journalPath, const std::string& prefix) {
    const std::string name = journalNoteName(journalPath, prefix);
    if (name.empty()) return {};
    const size_t slash = journalPath.rfind('/');
    return (slash == std::string::npos ? std::string() : journalPath.substr(0, slash + 1)) + name;
}

std::string noteJournalName(const std::string& noteName, const std::string& prefix) {
    std::string body, host;
    long pid = 0;
    if (!between(noteName, prefix, jname::kNoteSuffix, body) || !stationOfBody(body, host, pid))
        return {};
    return jname::kJournalPrefix + body + jname::kJournalSuffix;
}

std::string backupName(const std::string& journalPath, size_t n) {
    return journalPath + "-" + std::to_string(n) + kBackupSuffix;
}

std::string backupPartName(const std::string& backupPath) { return backupPath + kPartSuffix; }

bool isBackupOf(const std::string& name, const std::string& journalName, size_t* n) {
    std::string digits;
    if (!between(name, bareName(journalName) + "-", kBackupSuffix, digits) || !isDigits(digits, 9)) return false;
    if (n) *n = static_cast<size_t>(std::stoul(digits));
    return true;
}

std::string backupJournalName(const std::string& name) {
    std::string backup = name;
    if (backup.ends_with(kPartSuffix)) backup.resize(backup.size() - std::string(kPartSuffix).size());
    const size_t dash = backup.rfind('-');
    if (dash == std::string::npos) return {};
    const std::string journal = backup.substr(0, dash);
    return isJournalName(journal) && isBackupOf(backup, journal) ? journal : std::string();
}

std::string keptAsideName(const std::string& journalName, int attempt) {
    std::string name = bareName(journalName);
    if (name.starts_with(jname::kJournalPrefix)) name.erase(0, std::string(jname::kJournalPrefix).size());
    return journal_files::kKeptAsidePrefix + name + (attempt > 1 ? "-" + std::to_string(attempt) : std::string());
}

std::string stationNoteName(const std::string& prefix, const std::string& host, long pid) {
    return prefix + host + "-" + std::to_string(pid) + jname::kNoteSuffix;
}

bool isStationNoteName(const std::string& name, const std::string& prefix) {
    std::string body, host;
    long pid = 0;
    return between(name, prefix, jname::kNoteSuffix, body) && parseStation(body, host, pid);
}

std::string noteOfTempName(const std::string& name) { return tempFileBase(name); }

std::string hostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "host";
    std::string h(buf);
    for (char& c : h)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return h.empty() ? "host" : h;
}

std::string workstation() { return hostName() + " " + std::to_string(::getpid()); }

bool parseWorkstation(const std::string& line, std::string& host, long& pid) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || !isHost(line.substr(0, blank)) || !isPid(line.substr(blank + 1))) return false;
    host = line.substr(0, blank);
    pid = std::stol(line.substr(blank + 1));
    return true;
}

bool readNote(const std::string& path, size_t maxBytes, std::string& text, bool* held) {
    FileProbe probe;
    const int fd = openPlainFile(path, O_RDONLY, probe);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<size_t>(st.st_size) <= maxBytes;
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        ok = ::pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }
    if (ok && held) *held = lockHeldElsewhere(fd, lockoff::kOpen, 1);
    ::close(fd);
    return ok;
}

bool readHeldNote(const std::string& path, size_t maxBytes, const std::string& head, std::vector<std::string>& lines,
                  std::string& host, long& pid) {
    std::string text;
    bool held = false;
    if (!readNote(path, maxBytes, text, &held) || !held) return false;
    std::istringstream in(text);
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines.size() >= 2 && lines[0] == head && parseWorkstation(lines[1], host, pid);
}

int makeHeldNote(const std::string& path, const std::string& text) {
    const size_t slash = path.rfind('/');
    std::string temp = slash == std::string::npos ? "." + path + ".XXXXXX"
                                                  : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    ::fchmod(fd, 0644);  // read by the other workstations, whoever runs them
    if (!holdAsOpen(fd) ||
        (!text.empty() && ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace zev::rdd

#include "platform/rdd/station_waits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/base/cp850.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/lock_holder.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/rollback_holder.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {
WaitHooks*& installed() {
    static WaitHooks* h = nullptr;
    return h;
}
std::atomic<long long> boundMs{5000};
}  // namespace

WaitHooks& waitHooks() {
    static WaitHooks silent;
    return installed() ? *installed() : silent;
}

void setWaitHooks(WaitHooks* hooks) { installed() = hooks; }

std::chrono::milliseconds stationWaitBound() { return std::chrono::milliseconds(boundMs.load()); }

void setStationWaitBound(std::chrono::milliseconds bound) { boundMs = bound.count(); }

bool journalStation(const std::string& journalName, std::string& host, long& pid) {
    const std::string prefix = ".zevjournal-", suffix = ".jnl";
    const size_t slash = journalName.rfind('/');
    const std::string name = slash == std::string::npos ? journalName : journalName.substr(slash + 1);
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    // The host has no '-' (its other characters are made '_'): host-pid-n.
    const std::string body = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t a = body.find('-'), b = body.rfind('-');
    if (a == std::string::npos || a == 0 || b == a) return false;
    const std::string digits = body.substr(a + 1, b - a - 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    host = body.substr(0, a);
    pid = std::strtol(digits.c_str(), nullptr, 10);
    return true;
}

std::string journalNoteName(const std::string& journalName, const std::string& prefix) {
    std::string host;
    long pid = 0;
    if (!journalStation(journalName, host, pid)) return {};
    const size_t slash = journalName.rfind('/');
    const std::string name = slash == std::string::npos ? journalName : journalName.substr(slash + 1);
    const std::string body = name.substr(std::string(".zevjournal-").size());
    return prefix + body.substr(0, body.size() - 4) + ".txt";
}

bool parseWorkstation(const std::string& line, std::string& host, long& pid) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0 || blank > 64) return false;
    const std::string digits = line.substr(blank + 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string name = line.substr(0, blank);
    if (!std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
        return false;
    host = name;
    pid = std::stol(digits);
    return true;
}

bool readNote(const std::string& path, size_t maxBytes, std::string& text, bool* held) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<size_t>(st.st_size) <= maxBytes;
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        ok = ::pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }
    if (ok && held) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = lockoff::kOpen;
        fl.l_len = 1;
        *held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    }
    ::close(fd);
    return ok;
}

std::string stationText(const StationWait& w) {
    if (w.host.empty()) return "einen anderen Arbeitsplatz";
    return "Arbeitsplatz " + w.host + " (Prozess " + std::to_string(w.pid) + ")";
}

void failWaitCancelled(const StationWait& w) {
    const std::string what = w.what.empty() ? std::string("eine Sperre")
                             : w.kind == StationWait::Kind::file ? "die " + w.what
                                                                 : w.what;
    const std::string on =
        w.kind == StationWait::Kind::rollback
            ? "die Rücknahme einer unterbrochenen Speicherung durch "_cp + stationText(w)
            : what + " an " + (w.host.empty() ? std::string("einem anderen Arbeitsplatz") : stationText(w));
    fail(EG_LOCK, kWaitCancelled, "Warten auf "_cp + on + " abgebrochen, es wurde nichts geändert"_cp, {});
}

void pauseInWait() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

namespace {
// What a change of a file shows to a workstation waiting for its lock: its size, time and
// first bytes (an index's or memo file's header changes with every change of it).
struct FileState {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    std::string head;
    bool operator==(const FileState&) const = default;
};
FileState stateOf(const FileHandle& f) {
    FileState s;
    f.stat(s.size, s.mtimeNs);
    s.head.resize(16);
    s.head.resize(f.readSome(0, s.head.data(), s.head.size()));
    return s;
}
// A lock held only for a moment is taken without a word, retried at once and then ever less
// often, as the other waits of a lock do.
constexpr int kQuickLockMs = 200;
}  // namespace

// Polled (F_OFD_SETLK), not blocking (F_OFD_SETLKW): a blocked fcntl cannot hear the clerk
// cancel nor see the holder stop, and on a network share a blocked lock is itself polled by
// the client, no fairer. That another desk takes the lock again and again first only makes
// the wait longer: while the file changes the wait goes on without asking.
void lockWaitingForStation(FileHandle& f, int64_t off, int64_t len, const std::string& kindOfFile) {
    if (f.lock(off, len, true, kQuickLockMs)) return noteFileLockHeld(f);
    StationWait w;
    w.kind = StationWait::Kind::file;
    w.what = kindOfFile + " " + std::filesystem::path(f.path()).filename().string();
    auto name = [&] {
        if (rollbackHolderOf(f.path(), w.host, w.pid)) w.kind = StationWait::Kind::rollback;
        else fileLockHolder(f.path(), w.host, w.pid);
    };
    name();
    FileState seen = stateOf(f);
    int rounds = 0;
    waitForStation(
        w, [&] { return f.tryLock(off, len, true); },
        [&] {
            // Who holds it is looked for again now and then: a rollback may begin meanwhile,
            // another save take it.
            if (w.kind == StationWait::Kind::file && ++rounds % 25 == 0) name();
            FileState now = stateOf(f);
            if (now == seen) return false;
            seen = std::move(now);
            return true;
        });
    noteFileLockHeld(f);
}

}  // namespace zev::rdd

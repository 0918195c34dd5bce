#include "platform/rdd/station_waits.h"

#include <atomic>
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

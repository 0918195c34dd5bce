#include "platform/rdd/station_waits.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/base/cp850.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal.h"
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

void failWaitingForItsWaiter(const StationWait& w) {
    fail(EG_LOCK, kWaitCancelled,
         "Warten auf die "_cp + w.what + " an " + (w.host.empty() ? std::string("einem anderen Arbeitsplatz") : stationText(w)) +
             " aufgegeben: dort wartet eine Speicherung auf diese, es wurde nichts geändert"_cp,
         {});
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

// A writer's place in the queue for a file's own lock (kTurn). Asked before every attempt: a
// writer that is not waiting yet goes only while nobody waits; one refused starts waiting
// (holds the turn) and from then on tries the lock itself. Let go when the lock is granted or
// the wait ends otherwise.
class Turn {
public:
    Turn(FileHandle& f, bool takesTurns) : f_(f), takesTurns_(takesTurns) {}
    ~Turn() {
        if (waiting_) f_.waitTurn(false);
    }
    // One attempt at the lock.
    bool attempt(int64_t off, int64_t len, bool exclusive) {
        if (takesTurns_ && !waiting_ && f_.othersWaitTheirTurn()) return false;  // they go first
        if (f_.tryLock(off, len, exclusive)) return true;
        if (takesTurns_ && !waiting_) waiting_ = f_.waitTurn(true);
        return false;
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    FileHandle& f_;
    bool takesTurns_;
    bool waiting_ = false;
};
}  // namespace

// Polled (F_OFD_SETLK), not blocking (F_OFD_SETLKW): a blocked fcntl cannot hear the clerk
// cancel nor see the holder stop, and on a network share a blocked lock is itself polled by
// the client, no fairer; the turn keeps the order instead. While the file changes the wait
// goes on without asking.
void lockWaitingForStation(FileHandle& f, int64_t off, int64_t len, const std::string& kindOfFile, bool exclusive) {
    if (exclusive) journal::checkLockOrder(f);
    // A writer takes turns, unless this process holds the lock already (its save keeps it):
    // then nobody else can be granted it before it.
    Turn turn(f, exclusive && !FileHandle::processHolds(f.device(), f.inode(), off, len) &&
                     !journal::keptByTheSave(f, off, len));
    auto granted = [&] {
        if (exclusive) noteFileLockHeld(f);
    };
    const auto quickUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuickLockMs);
    for (int wait = 1;; wait = std::min(wait * 2, 50)) {
        if (turn.attempt(off, len, exclusive)) return granted();
        if (std::chrono::steady_clock::now() >= quickUntil) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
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
    // A save that waits says so in its note, for a circle of waiting saves to be found.
    struct Waiting {
        explicit Waiting(const FileHandle& f) { noteWaitingFor(&f); }
        ~Waiting() { noteWaitingFor(nullptr); }
    } waiting(f);
    waitForStation(
        w, [&] { return turn.attempt(off, len, exclusive); },
        [&] {
            // Who holds it is looked for again now and then: a rollback may begin meanwhile,
            // another save take it; and whether it waits for this save in turn.
            if (w.kind == StationWait::Kind::file && ++rounds % 25 == 0) {
                name();
                if (waitGivesWay(f.path())) failWaitingForItsWaiter(w);
            }
            FileState now = stateOf(f);
            if (now == seen) return false;
            seen = std::move(now);
            return true;
        });
    granted();
}

}  // namespace zev::rdd

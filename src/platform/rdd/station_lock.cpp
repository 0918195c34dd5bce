#include "platform/rdd/station_lock.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_holder.h"
#include "platform/rdd/rollback_holder.h"
#include "platform/rdd/station_waits.h"

namespace zev::rdd {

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
// A lock held only for a moment is taken without a word; the clerk hears of a longer wait.
constexpr auto kQuickLock = std::chrono::milliseconds(200);
// A wait in the system's queue is broken off this often to hear the clerk (waitForStation).
constexpr auto kWaitRound = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds leftUntil(Clock::time_point until) {
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()));
}

// A place in the queue for a file's own lock (kTurn). A writer that is not waiting yet goes
// only while nobody waits: else it waits until those waiting got the lock, and then as one of
// them. A writer or reader that is refused starts waiting (holds the turn), so a desk saving
// back to back lets a waiting reader in as it lets a waiting writer in; a reader asks no more
// than that (its reads hold the lock a moment only). Let go when the lock is granted or the
// wait ends otherwise. The lock itself is waited for in the system's queue, so the waiter is
// granted it the moment its holder lets it go.
class Turn {
public:
    Turn(FileHandle& f, bool takesTurns, bool writer) : f_(f), takesTurns_(takesTurns), writer_(writer) {}
    ~Turn() {
        if (waiting_) f_.waitTurn(false);
    }
    // The lock, waited for up to `within`, in rounds that grow to kWaitRound: where a network
    // client polls a waiting lock itself, seldom (NFS 4.0: every second and more), each round
    // is one more attempt, as often as a wait that polls.
    bool attemptFor(int64_t off, int64_t len, bool exclusive, std::chrono::milliseconds within) {
        const auto until = Clock::now() + within;
        for (;; round_ = std::min(round_ * 2, kWaitRound)) {
            const auto roundEnd = std::min(until, Clock::now() + round_);
            if (attempt(off, len, exclusive, roundEnd)) return true;
            if (Clock::now() >= until) return false;
            // Refused before the round's end (a left journal the lock needs rolled back is
            // busy): asked again once it is over.
            if (Clock::now() < roundEnd) std::this_thread::sleep_until(roundEnd);
        }
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    bool attempt(int64_t off, int64_t len, bool exclusive, Clock::time_point until) {
        if (takesTurns_ && !waiting_) {
            if (writer_ && f_.othersWaitTheirTurn()) {
                // They go first.
                if (!f_.waitTurnAfterOthers(leftUntil(until))) return false;
                waiting_ = true;
            } else {
                if (f_.tryLock(off, len, exclusive)) return true;
                waiting_ = f_.waitTurn(true);
            }
        } else if (!tried_) {
            // Mostly free: one attempt before a wait (which costs a timer).
            tried_ = true;
            if (f_.tryLock(off, len, exclusive)) return true;
        }
        return f_.lockWithin(off, len, exclusive, leftUntil(until));
    }
    FileHandle& f_;
    bool takesTurns_;
    bool writer_;
    bool waiting_ = false;
    bool tried_ = false;
    std::chrono::milliseconds round_{1};
};
}  // namespace

// Waited for in the system's queue (F_OFD_SETLKW), broken off every round to hear the clerk
// and to see whether the holder still works; the turn keeps the order of writers (on a network
// share a client may poll a waiting lock itself, the turn keeps the order there as well).
// While the file changes the wait goes on without asking.
void lockWaitingForStation(FileHandle& f, int64_t off, int64_t len, const std::string& kindOfFile, bool exclusive) {
    if (exclusive) journal::checkLockOrder(f);
    // Turns are taken unless this process holds the lock already (its save keeps it): then
    // nobody else can be granted it before it.
    Turn turn(f, !FileHandle::processHolds(f.device(), f.inode(), off, len) && !journal::keptByTheSave(f, off, len),
              exclusive);
    auto granted = [&] {
        if (exclusive && journal::durableSaveActive()) noteFileLockHeld(f);
    };
    if (turn.attemptFor(off, len, exclusive, kQuickLock)) return granted();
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
    waitForStationIn(
        w, [&] { return turn.attemptFor(off, len, exclusive, kWaitRound); },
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
        },
        [] {});  // each round waited in the queue already
    granted();
}

}  // namespace zev::rdd

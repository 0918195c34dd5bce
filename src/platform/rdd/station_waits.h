// Waits for another workstation. The engine never waits for another workstation without a
// bound or without a word: while it waits it reports the wait through hooks that the program
// installs (which show a notice and ask the clerk), and after the bound it asks whether to
// wait again. A wait the clerk cancels leaves the operation that waited with an error
// (kWaitCancelled); nothing was written meanwhile. Without hooks a wait goes on.
#pragma once

#include <chrono>
#include <string>

namespace zev::rdd {

// What is waited for.
struct StationWait {
    enum class Kind {
        rollback,  // another workstation rolls back a save that was interrupted (its journal)
        record,    // a record or file another workstation holds locked
        file,      // a file's own lock (an index or memo file) another workstation holds
        unreadable,  // the journal of a save (`what`, its path) that this account cannot open
                     // (`err`): whether that save ended, runs or died half done is unknown
    };
    Kind kind = Kind::rollback;
    // The workstation waited for: for a rollback the one that runs it (rollback_holder.h),
    // for a file's lock held in a save the one whose save holds it (lock_holder.h); "", 0
    // when not known, as for a record lock, whose holder no lock names.
    std::string host;
    long pid = 0;
    std::string what;  // the caller's words for what is locked ("Auftrag 1041"), may be empty
    int err = 0;       // unreadable: why the journal cannot be opened (errno)
};

class WaitHooks {
public:
    virtual ~WaitHooks() = default;
    // Called again and again while the wait lasts (every few hundredths of a second), with
    // the time waited so far: false cancels the wait.
    virtual bool waiting(const StationWait&, std::chrono::milliseconds) { return true; }
    // The wait has lasted its bound: true waits again as long, false cancels it.
    virtual bool waitAgain(const StationWait&) { return true; }
    // The wait is over (its end came or it was cancelled): what waiting() showed goes.
    virtual void waitOver() {}
};

WaitHooks& waitHooks();
// Installs the program's hooks (nullptr restores the silent default that waits on).
void setWaitHooks(WaitHooks* hooks);

// How long a wait for another workstation's rollback lasts before the clerk is asked
// (5 seconds; tests shorten it).
std::chrono::milliseconds stationWaitBound();
void setStationWaitBound(std::chrono::milliseconds bound);

// "Arbeitsplatz <host> (Prozess <pid>)", or "einen anderen Arbeitsplatz" when not known (as
// the wait's texts use it: "Warte auf ...").
std::string stationText(const StationWait& w);

// The error a cancelled wait leaves with (EG_LOCK): its description names the workstation.
constexpr int kWaitCancelled = 1091;
[[noreturn]] void failWaitCancelled(const StationWait& w);
// The same for a wait the engine gives up: the workstation waited for waits for this one's save.
[[noreturn]] void failWaitingForItsWaiter(const StationWait& w);

// Runs one wait: `done` is asked every 20 ms until it answers true; the hooks hear of every
// round, after the bound the clerk is asked whether to wait again. A cancel throws
// (failWaitCancelled) after waitOver(). `moved` (asked every round) tells that what is waited
// for went on meanwhile (others took and left it): the bound then starts again, so the clerk
// is asked only when nothing has gone on for that long.
template <class Done>
void waitForStation(const StationWait& w, Done done);
template <class Done, class Moved>
void waitForStation(const StationWait& w, Done done, Moved moved);
// The same where `done` waits a round itself (at most a few hundredths of a second, as
// for a lock waited for in the system's queue): `pause` between rounds.
template <class Done, class Moved, class Pause>
void waitForStationIn(const StationWait& w, Done done, Moved moved, Pause pause);
void pauseInWait();

template <class Done>
void waitForStation(const StationWait& w, Done done) {
    waitForStation(w, done, [] { return false; });
}

template <class Done, class Moved>
void waitForStation(const StationWait& w, Done done, Moved moved) {
    waitForStationIn(w, done, moved, pauseInWait);
}

template <class Done, class Moved, class Pause>
void waitForStationIn(const StationWait& w, Done done, Moved moved, Pause pause) {
    struct Over {
        ~Over() { waitHooks().waitOver(); }
    };
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    Over over;
    while (!done()) {
        if (moved()) start = Clock::now();
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (!waitHooks().waiting(w, waited)) failWaitCancelled(w);
        if (waited >= stationWaitBound()) {
            if (!waitHooks().waitAgain(w)) failWaitCancelled(w);
            start = Clock::now();
        }
        pause();
    }
}

}  // namespace zev::rdd

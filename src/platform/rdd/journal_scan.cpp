// The journals left in the working directory: rolled back at start, and looked for at
// every lock of a table, index or memo file (journal.h, checkLeftJournals).
#include "platform/base/cp850.h"
#include "platform/rdd/journal_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/rdd/journal.h"
#include "platform/rdd/lock_holder.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/rollback_holder.h"
#include "platform/rdd/station_waits.h"
#include "platform/rdd/undone_saves.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;
using namespace jrnl;

namespace {

// The journals of a directory as this process last looked at them. The cue
// (journal_cue.cpp) tells which journals were announced since; those are looked at one by
// one, so a look costs the same however many files the directory holds. The whole
// directory is looked at only at the start and when announcements may have been missed.
// A file to look at that could not be opened, and the error (errno) of the open.
struct Unopened {
    std::string path;
    int err = 0;
};

struct Watch {
    std::string dir;
    Cue cue;
    bool scan = false;  // the whole directory is to be looked at
    // Journals to look at now: a workstation that is gone, or a rollback in progress.
    std::vector<std::string> toLook;
    // The running saves of other processes, by their journals' names: their journals (or
    // the temporary files they are made as), whose lock frees when they end.
    std::vector<std::pair<std::string, FileHandle>> running;
    // When the whole directory was last looked at.
    std::chrono::steady_clock::time_point wholeLook;
    std::vector<std::string> busy;  // journals under another workstation's rollback
    // Journals this account cannot open (another account's, made under a narrow umask; no
    // descriptor left): the end of their saves is unknown, never taken for ended. Until they
    // can be read (and rolled back if their workstation is gone) no lock is granted.
    std::vector<Unopened> unreadable;
    // Announced journals being made whose temporary files cannot be opened: their saves count
    // as running; once a temporary file is gone its journal is looked at.
    std::vector<std::pair<std::string, std::string>> unreadableTemps;  // temporary file, journal
    // An unannounced journal being made that cannot be opened: the whole directory is looked
    // at before every lock while it is there (its journal's name is not known).
    bool unnamedUnreadable = false;
};
// Announcements that may have been missed (what the cue holds is not all in this process's
// form) make the whole directory looked at, at most this often: a cue that is written over
// and over with something else costs a lock no more than that.
constexpr auto kWholeLookEvery = std::chrono::milliseconds(500);
bool wholeLookDue(const Watch& w) {
    return w.unnamedUnreadable || (w.scan && std::chrono::steady_clock::now() - w.wholeLook >= kWholeLookEvery);
}
std::recursive_mutex watchMutex;
std::atomic<bool> watching{false};
Watch& watch() {
    // Its handles report to the registries as they close at exit: those are made first.
    static Watch w = (makeCloseRegistries(), Watch{});
    return w;
}
thread_local bool inCheck = false;

// Held when the system cannot tell (lock_probe.h): a running save is never taken for a dead one.
bool lockFree(const FileHandle& f, int64_t off, int64_t len) { return !lockHeldElsewhere(f.fd(), off, len); }

// Whether a save still runs under the journal (or the temporary file it is made as) that
// `f` holds open: its workstation holds the journal's lock and no rollback holds the mark
// beside it. A workstation that rolls back a dead save's journal holds both bytes, so the
// journal's lock alone cannot tell a running save from one being undone. Asked in this
// order: a rollback takes both bytes at once and lets both go when it is done, so the lock
// seen held and then the mark seen free stands for a running save or a finished rollback.
bool saveRuns(const FileHandle& f) {
    return !lockFree(f, lockoff::kBase, 1) && lockFree(f, lockoff::kBase + 1, 1);
}

// A journal whose lock this process took after waiting: gone from the directory when
// another workstation rolled it back meanwhile. Asked of the file itself after the lock,
// which makes a network client fetch its attributes afresh (a stat() of its name may be
// answered from a cache).
bool rolledBackMeanwhile(const FileHandle& f) {
    struct stat st {};
    return ::fstat(f.fd(), &st) != 0 || st.st_nlink == 0;
}

// A journal, or the temporary file it is made as, opened to be looked at (never through a
// link, never waiting on something that is no plain file). A closed handle with `err`: ENOENT
// when it is gone, 0 when the name leads to no plain file (left alone: no save's), else why
// it cannot be opened (this account may not read it, no descriptor left).
FileHandle openToLook(const std::string& path, bool writable, int& err) {
    err = 0;
    try {
        FileHandle f = FileHandle::openExact(path, writable, false);  // only read: its link count is no matter
        if (!f.isOpen()) err = ENOENT;
        return f;
    } catch (const RtError& e) {
        err = e.info().osCode;
        // No plain file (a link, a FIFO): no journal of the engine's, left alone.
        if (err == ELOOP || err == 0) {
            isPlainFileOrTold(path);
            err = 0;
        }
        return {};
    }
}
bool cannotBeRead(int err) { return err != 0 && err != ENOENT; }

struct Left {
    uint64_t created = 0;
    std::string path, description;
    FileHandle file;
    Parsed parsed;
    std::unique_ptr<RollbackHolder> holder;  // while this process holds its rollback mark
};

// An announced journal whose temporary file is there and locked: its save runs, noted as
// running under the journal's name (it keeps the file when it is linked into place).
// One that cannot be opened counts as running too, until it is gone (unreadableTemps).
bool runningAs(Watch& w, const CueLine& line) {
    int err = 0;
    FileHandle f = openToLook(w.dir + "/" + line.temp, false, err);
    if (cannotBeRead(err)) {
        w.unreadableTemps.emplace_back(w.dir + "/" + line.temp, w.dir + "/" + line.name);
        return true;
    }
    if (!f.isOpen()) return false;
    f.setWatched(false);
    if (!saveRuns(f)) return false;
    w.running.emplace_back(w.dir + "/" + line.name, std::move(f));
    return true;
}

// A journal being made, met in the directory but not in the cue: noted as running under its
// temporary name. When its lock frees (the save ended, or its workstation died after giving
// it its name), its journal can only be found by a look at the whole directory, which must
// come before the next lock: the rollback of a dead save put off meanwhile would cut what
// this process stored after the death.
void watchUnnamed(Watch& w, const std::string& temp) {
    int err = 0;
    FileHandle f = openToLook(temp, false, err);
    if (cannotBeRead(err)) w.unnamedUnreadable = true;
    if (!f.isOpen()) return;  // named or gone since: the cue or the next whole look tells
    f.setWatched(false);
    if (!saveRuns(f)) return;
    w.running.emplace_back(temp, std::move(f));
}
bool runningUnnamed(const std::string& path) {
    return isJournalTempName(std::filesystem::path(path).filename().string());
}

// The journals to look at: the whole directory's (full), or those the cue named. A full
// look reads every announcement the cue holds first, so a journal being made that it meets
// (its temporary file held) is looked at again once it has its name.
std::vector<std::string> journalsToLook(Watch& w, bool full, bool atStart) {
    namespace fs = std::filesystem;
    if (!full) return std::exchange(w.toLook, {});
    w.toLook.clear();
    w.running.clear();
    w.unreadableTemps.clear();
    w.unnamedUnreadable = false;
    w.scan = false;
    w.wholeLook = std::chrono::steady_clock::now();
    CueNews news;
    w.cue.read(news, true);
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(w.dir, ec)) {
        const std::string name = e.path().filename().string();
        if (isJournalTempName(name)) {
            // A journal being made. One left by a process that died while making it changed
            // nothing; a start erases it.
            const std::string temp = e.path().string();
            if (atStart ? eraseIfNotHeld(temp) || !isFileHeld(temp) : !isFileHeld(temp)) continue;
            auto line = std::find_if(news.lines.begin(), news.lines.end(),
                                     [&](const CueLine& l) { return l.temp == name; });
            if (line == news.lines.end()) {
                // Not announced in a form this process reads (the cue started again since): its
                // name is not known, so its save is watched through the file itself, and the
                // whole directory is looked at once that save has ended (runningUnnamed).
                w.scan = true;
                watchUnnamed(w, e.path().string());
            } else if (!runningAs(w, *line)) {
                paths.push_back(w.dir + "/" + line->name);
            }
            continue;
        }
        if (isJournalName(name)) paths.push_back(e.path().string());
    }
    return paths;
}

// One look at journals (journalsToLook). A journal whose lock is free belongs to a
// workstation that is gone: it is taken with the mark of a rollback in progress (the
// byte after the lock), and rolled back with the others found, the newest first (an older
// one's images are older still). A journal under another workstation's rollback is waited
// for; one whose save runs is noted as running. Throws when a rollback fails (a file
// locked too long); the journal then stays.
std::vector<std::string> lookAtJournals(Watch& w, bool atStart, std::vector<DamagedJournal>* damaged,
                                        bool full = true) {
    namespace fs = std::filesystem;
    std::error_code ec;
    w.busy.clear();
    w.unreadable.clear();
    std::vector<Left> left;
    // A journal that fails its checks is applied not at all: at start it is kept aside and
    // reported; met later it stays for the next start to do so.
    auto keepDamaged = [&](const std::string& path, const Parsed& p) {
        if (!atStart) return;
        DamagedJournal d{p.description, path, p.problem};
        try {
            d.keptAs = keepAside(path);
        } catch (const RtError&) {
            // stays where it is; reported again at the next start
        }
        if (damaged) damaged->push_back(std::move(d));
    };
    for (const std::string& path : journalsToLook(w, full, atStart)) {
        const fs::file_status st = fs::symlink_status(path, ec);
        if (fs::is_symlink(st)) {
            Parsed link;
            link.problem = "Verweis statt Protokolldatei";
            keepDamaged(path, link);
            continue;
        }
        if (!isPlainFileOrTold(path)) continue;
        Left l;
        l.path = path;
        int err = 0;
        l.file = openToLook(l.path, true, err);
        if (cannotBeRead(err)) {
            // Its save may have ended, may run, or may have died half done: waited for until
            // it can be read (outside this look, see waitUntilReadable).
            w.unreadable.push_back({l.path, err});
            continue;
        }
        if (!l.file.isOpen()) continue;
        l.file.setJournaled(false);
        l.file.setWatched(false);
        const bool gone = l.file.tryLock(lockoff::kBase, 2, true);
        if (!gone && !lockFree(l.file, lockoff::kBase + 1, 1)) {
            // Another workstation rolls it back: everyone waits until it is done (outside
            // this look, see waitForRollbacks), before anything is rolled back here.
            w.busy.push_back(l.path);
            continue;
        }
        if (gone && rolledBackMeanwhile(l.file)) continue;
        if (!gone) {
            w.running.emplace_back(l.path, std::move(l.file));
            continue;
        }
        l.holder = std::make_unique<RollbackHolder>(l.path);
        journal::hookVerdict(l.path, FileOp::step);  // the mark taken, nothing put back yet
        l.parsed = parse(l.file, w.dir);
        if (l.parsed.verdict == Verdict::committed) {
            // Committed (its head blanked) and not yet removed, or died before writing it: it
            // undoes nothing.
            ::unlink(l.path.c_str());
            continue;
        }
        if (l.parsed.verdict == Verdict::damaged) {
            keepDamaged(l.path, l.parsed);
            continue;
        }
        l.created = l.parsed.created;
        l.description = l.parsed.description;
        left.push_back(std::move(l));
    }
    if (!w.busy.empty() || !w.unreadable.empty()) {
        // Looked at again, by every thread's next lock too; the journals taken are let go
        // with their handles.
        for (const std::string& path : w.busy) w.toLook.push_back(path);
        for (const Unopened& u : w.unreadable) w.toLook.push_back(u.path);
        for (const Left& l : left) w.toLook.push_back(l.path);
        return {};
    }
    std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) { return a.created > b.created; });
    std::vector<std::string> undone;
    for (Left& l : left) {
        apply(w.dir, l.parsed, l.path, Owner::gone);
        if (l.description.empty()) continue;
        undone.push_back(l.description);
        // The interrupted workstation is told at its next start, unless this is that start.
        std::string host;
        long pid = 0;
        if (!atStart || !journalStation(l.path, host, pid) || host != hostName()) recordUndoneSave(l.path, l.description);
    }
    if (!full) return undone;
    if (atStart) {
        removeLeftHolderNotes(w.dir);
        removeLeftLockNotes(w.dir);
    }
    // Backups of a save whose journal is gone (committed, or blank and removed above): plain
    // files under a backup's exact name only.
    for (const auto& e : fs::directory_iterator(w.dir, ec)) {
        const std::string journal = backupJournalName(e.path().filename().string());
        if (!journal.empty() && isPlainFileOrTold(e.path().string()) &&
            !fs::exists(fs::symlink_status(w.dir + "/" + journal, ec)))
            ::unlink(e.path().c_str());
    }
    return undone;
}

// Whether the journal at `path` needs a look now: its workstation is gone (its lock is
// free) or another one rolls it back. A running save's journal is noted as running; one
// gone meanwhile needs none.
// One that cannot be opened needs a look (which waits until it can be read): its save's end
// is unknown.
bool needsLook(Watch& w, const std::string& path) {
    Left l;
    int err = 0;
    l.file = openToLook(path, false, err);
    if (cannotBeRead(err)) return true;
    if (!l.file.isOpen()) return false;  // ended
    l.file.setWatched(false);
    if (saveRuns(l.file)) {
        w.running.emplace_back(path, std::move(l.file));
        return false;
    }
    return true;
}

// The cue read and every journal it announced looked at as far as that costs nothing: true
// when a journal is to be rolled back or waited for (lookAtJournals), or the whole directory
// is to be looked at.
bool somethingToLook(Watch& w) {
    CueNews news;
    w.cue.read(news, false);
    if (news.restart) w.scan = true;
    // Made as its temporary file and still held: running. Else it has its name, or it ended,
    // or its process died before naming it (and changed nothing).
    for (const CueLine& line : news.lines)
        if (!runningAs(w, line) && needsLook(w, w.dir + "/" + line.name)) w.toLook.push_back(w.dir + "/" + line.name);
    // A save noted as running is looked at again once it ended, and also once another
    // workstation rolls it back (its own died meanwhile): a lock or read granted while that
    // rollback runs would meet it half done, and a record stored then would be cut away.
    std::vector<std::string> ended;
    std::erase_if(w.running, [&](const std::pair<std::string, FileHandle>& r) {
        if (saveRuns(r.second)) return false;
        ended.push_back(r.first);
        return true;
    });
    for (const std::string& path : ended) {
        if (runningUnnamed(path)) w.scan = true, w.wholeLook = {};  // now, whatever the last one
        else if (needsLook(w, path)) w.toLook.push_back(path);
    }
    // A journal being made that could not be opened: once its temporary file is gone or can
    // be opened, its journal is looked at as any announced one.
    std::erase_if(w.unreadableTemps, [&](std::pair<std::string, std::string>& t) {
        int err = 0;
        FileHandle f = openToLook(t.first, false, err);
        if (cannotBeRead(err)) return false;
        if (f.isOpen()) {
            f.setWatched(false);
            if (saveRuns(f)) {
                w.running.emplace_back(t.second, std::move(f));
                return true;
            }
        }
        if (needsLook(w, t.second)) w.toLook.push_back(t.second);
        return true;
    });
    return !w.toLook.empty() || wholeLookDue(w);
}

// Waits until none of the journals `busy` is under another workstation's rollback any more
// (done, or its rollback mark free: that workstation is gone too). Bounded: the clerk is asked
// after the bound (station_waits.h); a cancel leaves with an error.
void waitForRollbacks(const std::vector<std::string>& busy) {
    for (const std::string& path : busy) {
        FileHandle f;
        try {
            f = FileHandle::open(path, true);
        } catch (const RtError&) {
            continue;  // done meanwhile
        }
        f.setJournaled(false);
        f.setWatched(false);
        // Named is the workstation that holds the rollback (its note), not the one that died.
        // Its note may follow its mark by a moment: looked for until found.
        StationWait sw;
        waitForStation(sw, [&] {
            if (sw.host.empty()) rollbackHolder(path, sw.host, sw.pid);
            return rolledBackMeanwhile(f) || lockFree(f, lockoff::kBase + 1, 1);
        });
    }
}

// Waits until each of the journals `unreadable` can be opened, or is gone. The clerk is told
// which file lacks which right (station_waits.h, Kind::unreadable) and asked after the bound;
// a cancel leaves with an error, nothing changed.
// A wait the clerk gave up is not asked again by what the same operation does next (the
// undo of its save reads the tables again): met again within this time, it fails at once.
constexpr auto kGivenUpFor = std::chrono::seconds(3);
struct GivenUp {
    std::string path;
    std::chrono::steady_clock::time_point when;
};
thread_local GivenUp givenUp;

void waitUntilReadable(const std::vector<Unopened>& unreadable) {
    for (const Unopened& u : unreadable) {
        StationWait sw;
        sw.kind = StationWait::Kind::unreadable;
        sw.what = u.path;
        sw.err = u.err;
        journalStation(std::filesystem::path(u.path).filename().string(), sw.host, sw.pid);
        if (givenUp.path == u.path && std::chrono::steady_clock::now() - givenUp.when < kGivenUpFor)
            failWaitCancelled(sw);
        try {
            waitForStation(sw, [&] {
                int err = 0;
                const FileHandle f = openToLook(u.path, true, err);
                if (cannotBeRead(err)) sw.err = err;
                return !cannotBeRead(err);
            });
        } catch (const RtError&) {
            givenUp = {u.path, std::chrono::steady_clock::now()};
            throw;
        }
    }
}

// Looks at the journals (`look`, under the watch) until none is under another workstation's
// rollback or unreadable, and waits for those without holding the watch (other threads go on;
// this thread's own locks meanwhile look at no journal: inCheck is set by the caller).
std::vector<std::string> lookAndWait(const std::function<std::vector<std::string>(Watch&)>& look) {
    for (;;) {
        std::vector<std::string> busy;
        std::vector<Unopened> unreadable;
        {
            std::lock_guard<std::recursive_mutex> guard(watchMutex);
            std::vector<std::string> undone = look(watch());
            if (watch().busy.empty() && watch().unreadable.empty()) return undone;
            busy = watch().busy;
            unreadable = watch().unreadable;
        }
        waitForRollbacks(busy);
        waitUntilReadable(unreadable);
    }
}

}  // namespace

namespace {
// rollBackLeftJournals, at a start of a workstation or not.
std::vector<std::string> rollBackLeft(const std::string& dir, std::vector<DamagedJournal>* damaged, bool atStart) {
    namespace fs = std::filesystem;
    std::error_code ec;
    {
        std::lock_guard<std::recursive_mutex> guard(watchMutex);
        Watch& w = watch();
        w.dir = fs::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
        if (!w.dir.empty() && w.dir.back() == '/' && w.dir.size() > 1) w.dir.pop_back();
        w.cue.watch(w.dir);
    }
    std::vector<std::string> undone;
    {
        struct Guard {
            Guard() { inCheck = true; }
            ~Guard() { inCheck = false; }
        } g;
        // Journals kept aside and rolled back are made durable together.
        DirectorySyncBatch batch;
        undone = lookAndWait([&](Watch& w) { return lookAtJournals(w, atStart, damaged); });
        batch.finish();
    }
    watching = true;
    if (!undone.empty()) forgetAllCaches();
    return undone;
}
}  // namespace

std::vector<std::string> rollBackLeftJournals(const std::string& dir, std::vector<DamagedJournal>* damaged) {
    return rollBackLeft(dir, damaged, true);
}

std::vector<std::string> rollBackLeftJournalsAsTool(const std::string& dir) {
    return rollBackLeft(dir, nullptr, false);
}

namespace journal {

bool leftJournalToCheck() {
    if (!watching || inCheck) return false;
    std::lock_guard<std::recursive_mutex> guard(watchMutex);
    return somethingToLook(watch());
}

void stopWatching() { watching = false; }

namespace {
// The look of checkLeftJournals; its error (a journal that cannot be rolled back now) goes up.
void lookNow() {
    struct Guard {
        Guard() { inCheck = true; }
        ~Guard() { inCheck = false; }
    } g;
    lookAndWait([](Watch& w) {
        const bool whole = wholeLookDue(w);
        const std::vector<std::string> named = w.toLook;
        try {
            return lookAtJournals(w, false, nullptr, whole);
        } catch (const RtError&) {
            // A file it names is locked: the journals are looked at again next time.
            if (whole) w.scan = true, w.wholeLook = {};
            else w.toLook = named;
            throw;
        }
    });
}
}  // namespace

bool checkLeftJournals() {
    if (!watching || inCheck) return true;
    try {
        lookNow();
    } catch (const RtError& e) {
        if (e.info().subCode == kWaitCancelled) throw;  // the clerk gave up the wait: so does the lock
        return false;  // the lock asked for waits
    }
    return true;
}

bool readAgain(const FileHandle& f) {
    if (!f.watched() || !leftJournalToCheck()) return false;
    lookNow();
    return true;
}

}  // namespace journal

}  // namespace zev::rdd

// The journals left in the working directory: rolled back at start, and looked for at
// every lock of a table, index or memo file (journal.h, checkLeftJournals).
#include "platform/base/cp850.h"
#include "platform/rdd/journal_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/station_waits.h"
#include "platform/rdd/undone_saves.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;
using namespace jrnl;

namespace {

// The journals of a directory as this process last looked at them: the counter file's state
// then (announceJournal changes it at every new journal), the running saves of other
// processes (their journals, whose lock frees when they end), and whether a journal was
// being made then (its temporary file held), so the next check looks again.
struct Watch {
    std::string dir;
    struct stat counter {};
    bool counterSeen = false;
    bool again = false;
    std::vector<std::pair<std::string, FileHandle>> running;
    std::vector<std::string> busy;  // journals under another workstation's rollback
};
std::recursive_mutex watchMutex;
std::atomic<bool> watching{false};
Watch& watch() {
    static Watch w;
    return w;
}
thread_local bool inCheck = false;

bool sameCounter(const struct stat& a, bool seen, const std::string& dir) {
    struct stat now {};
    const bool exists = ::stat((dir + "/" + kCounterName).c_str(), &now) == 0;
    if (!exists) return !seen;
    return seen && now.st_ino == a.st_ino && now.st_size == a.st_size && now.st_mtim.tv_sec == a.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == a.st_mtim.tv_nsec;
}

bool lockFree(const FileHandle& f, int64_t off, int64_t len) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = len;
    if (::fcntl(f.fd(), F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type == F_UNLCK;
}

bool isJournalTemp(const std::string& name) {
    return name.starts_with(kJournalPrefix) && name.find(std::string(kTempMark) + ".") != std::string::npos;
}

struct Left {
    uint64_t created = 0;
    std::string path, description;
    FileHandle file;
    Parsed parsed;
};

// One look at the directory's journals. A journal whose lock is free belongs to a
// workstation that is gone: it is taken with the mark of a rollback in progress (the
// byte after the lock), and rolled back with the others found, the newest first (an older
// one's images are older still). A journal under another workstation's rollback is waited
// for; one whose save runs is noted as running. Throws when a rollback fails (a file
// locked too long); the journal then stays.
std::vector<std::string> lookAtJournals(Watch& w, bool atStart, std::vector<DamagedJournal>* damaged) {
    namespace fs = std::filesystem;
    std::error_code ec;
    struct stat counter {};
    w.counterSeen = ::stat((w.dir + "/" + kCounterName).c_str(), &counter) == 0;
    w.counter = counter;
    w.again = false;
    w.running.clear();
    w.busy.clear();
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
    for (const auto& e : fs::directory_iterator(w.dir, ec)) {
        const std::string name = e.path().filename().string();
        if (isJournalTemp(name)) {
            // A journal being made: looked at again once it has its name. One left by a
            // process that died while making it changed nothing.
            if (isFileHeld(e.path().string())) w.again = true;
            else if (atStart) fs::remove(e.path(), ec);
            continue;
        }
        if (!isJournalName(name)) continue;
        if (e.is_symlink(ec)) {
            Parsed link;
            link.problem = "Verweis statt Protokolldatei";
            keepDamaged(e.path().string(), link);
            continue;
        }
        if (!e.is_regular_file(ec)) continue;
        Left l;
        l.path = e.path().string();
        try {
            l.file = FileHandle::open(l.path, true);
        } catch (const RtError&) {
            continue;
        }
        l.file.setJournaled(false);
        l.file.setWatched(false);
        const bool gone = l.file.tryLock(lockoff::kBase, 2, true);
        if (!gone && !lockFree(l.file, lockoff::kBase + 1, 1)) {
            // Another workstation rolls it back: everyone waits until it is done (outside
            // this look, see waitForRollbacks), before anything is rolled back here.
            w.busy.push_back(l.path);
            continue;
        }
        struct stat now {};
        if (::stat(l.path.c_str(), &now) != 0 || now.st_ino != l.file.inode()) continue;  // done meanwhile
        if (!gone) {
            w.running.emplace_back(l.path, std::move(l.file));
            continue;
        }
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
    if (!w.busy.empty()) {
        w.again = true;  // every thread's next lock waits for it too
        return {};       // the journals taken are let go with their handles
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
    // Backups of a save whose journal is gone (committed, or blank and removed above).
    for (const auto& e : fs::directory_iterator(w.dir, ec)) {
        const std::string n = e.path().filename().string();
        const size_t at = n.rfind(".jnl-");
        if (!n.starts_with(kJournalPrefix) || !n.ends_with(".bak") || at == std::string::npos) continue;
        if (!fs::exists(w.dir + "/" + n.substr(0, at + 4), ec)) fs::remove(e.path(), ec);
    }
    return undone;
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
        StationWait w;
        journalStation(path, w.host, w.pid);
        waitForStation(w, [&] {
            struct stat now {};
            if (::stat(path.c_str(), &now) != 0 || now.st_ino != f.inode()) return true;
            return lockFree(f, lockoff::kBase + 1, 1);
        });
    }
}

// Looks at the journals until none is under another workstation's rollback, and waits for
// those without holding the watch (other threads go on; this thread's own locks meanwhile
// look at no journal: inCheck is set by the caller).
std::vector<std::string> lookAndWait(bool atStart, std::vector<DamagedJournal>* damaged) {
    for (;;) {
        std::vector<std::string> busy;
        {
            std::lock_guard<std::recursive_mutex> guard(watchMutex);
            std::vector<std::string> undone = lookAtJournals(watch(), atStart, damaged);
            if (watch().busy.empty()) return undone;
            busy = watch().busy;
        }
        waitForRollbacks(busy);
    }
}

}  // namespace

std::vector<std::string> rollBackLeftJournals(const std::string& dir, std::vector<DamagedJournal>* damaged) {
    namespace fs = std::filesystem;
    std::error_code ec;
    {
        std::lock_guard<std::recursive_mutex> guard(watchMutex);
        Watch& w = watch();
        w.dir = fs::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
        if (!w.dir.empty() && w.dir.back() == '/' && w.dir.size() > 1) w.dir.pop_back();
    }
    std::vector<std::string> undone;
    {
        struct Guard {
            Guard() { inCheck = true; }
            ~Guard() { inCheck = false; }
        } g;
        undone = lookAndWait(true, damaged);
    }
    watching = true;
    if (!undone.empty()) forgetAllCaches();
    return undone;
}

namespace journal {

bool leftJournalToCheck() {
    if (!watching || inCheck) return false;
    std::lock_guard<std::recursive_mutex> guard(watchMutex);
    const Watch& w = watch();
    if (w.again || !sameCounter(w.counter, w.counterSeen, w.dir)) return true;
    for (const auto& [path, f] : w.running)
        if (lockFree(f, lockoff::kBase, 1)) return true;
    return false;
}

void stopWatching() { watching = false; }

bool checkLeftJournals() {
    if (!watching || inCheck) return true;
    struct Guard {
        Guard() { inCheck = true; }
        ~Guard() { inCheck = false; }
    } g;
    try {
        lookAndWait(false, nullptr);
    } catch (const RtError& e) {
        if (e.info().subCode == kWaitCancelled) throw;  // the clerk gave up the wait: so does the lock
        std::lock_guard<std::recursive_mutex> guard(watchMutex);
        watch().again = true;  // a file it names is locked: the lock asked for waits
        return false;
    }
    return true;
}

}  // namespace journal

}  // namespace zev::rdd

// Putting the files back: the rollback of a journal, this process's own or one left by
// a workstation that is gone; the undecided save.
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

#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd::jrnl {

using namespace zev::literals;

// A file a rollback writes, opened at its name as it is at that point of the rollback, with
// the locks a writer of it would hold: the share lock of an open, the header/append (index,
// memo) lock and, for a table, the locks of the records the journal puts back. Locks this
// process holds already (its own save, or the lock whose taking met the journal) count as
// taken.
class RollbackTarget {
public:
    RollbackTarget(FileHandle f) : f_(std::move(f)) {
        f_.setJournaled(false);
        f_.setWatched(false);
    }
    ~RollbackTarget() {
        for (auto [off, len] : held_) f_.unlock(off, len);
    }
    FileHandle& file() { return f_; }

    bool lock(const std::vector<const Parsed::Entry*>& entries, const std::string& name, Owner owner) {
        if (owner == Owner::implicitOwn) return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRollbackLockMs);
        if (owner == Owner::gone && !FileHandle::processHolds(f_.device(), f_.inode(), lockoff::kOpen, 1)) {
            // Shared, as an open: a workstation that holds the file exclusively reads it
            // unlocked (and through a mapping), so it is never changed under it.
            while (!f_.tryShareLock(false)) {
                if (std::chrono::steady_clock::now() >= until) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (!take(lockoff::kBase, 1, until)) return false;
        if (owner != Owner::gone || lowerExtension(name) != ".dbf") return true;
        char head[12] = {};
        if (f_.readDisk(0, head, sizeof head) < sizeof head) return true;
        const uint64_t headerLen = uint8_t(head[8]) | uint8_t(head[9]) << 8;
        const uint64_t recLen = uint8_t(head[10]) | uint8_t(head[11]) << 8;
        if (recLen == 0) return true;
        Ranges records;
        for (const Parsed::Entry* e : entries) {
            if (e->kind != kImageEntry || e->length == 0 || e->off + e->length <= headerLen) continue;
            const uint64_t first = e->off < headerLen ? 0 : (e->off - headerLen) / recLen;
            const uint64_t last = (e->off + e->length - 1 - headerLen) / recLen;
            records.add(first + 1, last + 2);
        }
        for (auto [a, b] : records.all())
            if (!take(lockoff::record(static_cast<uint32_t>(a)), static_cast<int64_t>(b - a), until)) return false;
        return true;
    }

private:
    bool take(int64_t off, int64_t len, std::chrono::steady_clock::time_point until) {
        if (journal::keepsLock(f_, off, len) || FileHandle::processHolds(f_.device(), f_.inode(), off, len))
            return true;
        for (int wait = 1;; wait = std::min(wait * 2, 50)) {
            if (f_.tryLock(off, len, true)) break;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        held_.emplace_back(off, len);
        return true;
    }
    FileHandle f_;
    std::vector<std::pair<int64_t, int64_t>> held_;
};

// Whether the rename of entry `e` is still in place (to be undone) or undone already (by an
// earlier run of the same rollback) or never made (killed before it).
bool renameInPlace(const std::string& dir, const Parsed::Entry& e) {
    struct stat target {}, backup {};
    const bool hasTarget = ::lstat(pathInDir(dir, e.name).c_str(), &target) == 0;
    if (e.kind == kCreatedEntry) return hasTarget;
    if (::lstat(pathInDir(dir, e.bytes).c_str(), &backup) != 0) return false;
    // The old file's second name and the name itself are still one file: the rename that
    // would have replaced it was not made.
    return !(hasTarget && target.st_ino == backup.st_ino && target.st_dev == backup.st_dev);
}

void dropBackupOfSameFile(const std::string& dir, const Parsed::Entry& e) {
    struct stat target {}, backup {};
    if (::lstat(pathInDir(dir, e.name).c_str(), &target) == 0 && ::lstat(pathInDir(dir, e.bytes).c_str(), &backup) == 0 &&
        target.st_ino == backup.st_ino && target.st_dev == backup.st_dev)
        ::unlink(pathInDir(dir, e.bytes).c_str());
}

// An old file put back under its name is a plain file of that one name: a hard link to a
// file elsewhere would become the table, and its later writes would land there.
void requireSingleName(const std::string& backup) {
    struct stat st {};
    if (::lstat(backup.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1))
        fail(EG_WRITE, 1011, "Zurücknehmen nicht möglich: Sicherung hat mehrere Namen"_cp, backup);
}

// Puts the before-images back, cuts the files to their sizes and undoes the renames, all in
// the reverse order of the journal, then removes the journal (none: the entries of a journal
// kept in memory). A file's entries made after a rename of it belong to the file the rename
// put there; when that rename is undone already they are skipped, so running the same
// rollback again (it was interrupted) gives the same files. Throws when a file cannot be
// written or locked; the journal then stays for the next try.
void apply(const std::string& dir, const Parsed& p, const std::string& journalPath, Owner owner) {
    const size_t n = p.entries.size();
    // For each entry: which file of its name it is about (the number of renames of the name
    // before it), and whether it is skipped: a rename not in place any more (undone by an
    // earlier run, or never made), and the entries about the file such a rename put there.
    std::vector<int> generation(n, 0);
    std::vector<bool> skip(n, false);
    std::map<std::string, int> renamesBefore;
    std::map<std::string, bool> lastRenameGone;
    for (size_t i = 0; i < n; ++i) {
        const Parsed::Entry& e = p.entries[i];
        if (renameKind(e.kind)) {
            skip[i] = !renameInPlace(dir, e);
            generation[i] = ++renamesBefore[e.name];
            lastRenameGone[e.name] = skip[i];
            continue;
        }
        generation[i] = renamesBefore[e.name];
        skip[i] = lastRenameGone[e.name];
    }
    // A rename never made left the old file's second name on the file itself: that name goes
    // first, so every file written has one name (openNamedFile refuses a second one).
    for (size_t i = 0; i < n; ++i)
        if (skip[i] && p.entries[i].kind == kReplacedEntry) dropBackupOfSameFile(dir, p.entries[i]);
    // The files of one generation, opened and locked when the rollback reaches them.
    std::map<std::pair<std::string, int>, std::unique_ptr<RollbackTarget>> targets;
    auto target = [&](size_t i) -> RollbackTarget* {
        const Parsed::Entry& e = p.entries[i];
        auto key = std::make_pair(e.name, generation[i]);
        auto it = targets.find(key);
        if (it != targets.end()) return it->second.get();
        const std::string path = pathInDir(dir, e.name);
        std::unique_ptr<RollbackTarget> t;
        // A journal read from a file names bare names only, opened without following a link.
        FileHandle f;
        if (isDataFileName(e.name)) f = openNamedFile(dir, e.name);
        else if (std::filesystem::exists(path)) f = FileHandle::open(path, true);
        if (f.isOpen()) {  // else erased since: nothing to put back
            t = std::make_unique<RollbackTarget>(std::move(f));
            std::vector<const Parsed::Entry*> same;
            for (size_t k = 0; k < n; ++k)
                if (!skip[k] && !renameKind(p.entries[k].kind) && p.entries[k].name == e.name &&
                    generation[k] == generation[i])
                    same.push_back(&p.entries[k]);
            if (!t->lock(same, e.name, owner))
                fail(EG_LOCK, 1038, "Zurücknehmen nicht möglich: Datei ist gesperrt"_cp, path);
        }
        return (targets[key] = std::move(t)).get();
    };
    std::vector<RollbackTarget*> written;
    for (size_t i = n; i-- > 0;) {
        if (skip[i]) continue;
        const Parsed::Entry& e = p.entries[i];
        const std::string path = pathInDir(dir, e.name);
        if (e.kind == kCreatedEntry) {
            ::unlink(path.c_str());
        } else if (e.kind == kReplacedEntry) {
            requireSingleName(pathInDir(dir, e.bytes));
            if (::rename(pathInDir(dir, e.bytes).c_str(), path.c_str()) != 0 && errno != ENOENT)
                failErrno(EG_WRITE, 1011, "Zurücknehmen nicht möglich: Datei kann nicht ersetzt werden"_cp, path,
                          errno);
        } else if (RollbackTarget* t = target(i)) {
            if (e.kind == kSizeEntry) t->file().truncate(e.off);
            else copyImage(p, e, t->file());
            if (std::find(written.begin(), written.end(), t) == written.end()) written.push_back(t);
        }
    }
    // Second names of old files that were never put back (the rename was not made).
    for (const Parsed::Entry& e : p.entries)
        if (e.kind == kReplacedEntry) ::unlink(pathInDir(dir, e.bytes).c_str());
    if (journalPath.empty()) return;  // kept in memory: nothing to make durable
    for (RollbackTarget* t : written) t->file().sync();
    syncDirectoryNow(journalPath);  // the renames undone
    ::unlink(journalPath.c_str());
    syncDirectoryNow(journalPath);
}

// Every open table reads its table, memo and index files afresh.
void forgetAllCaches() {
    if (openTables) openTables->forgetCaches();
}

// A save whose rollback failed (a file could not be written or locked while it was put
// back): kept with its journal open and locked and with the locks it kept, so no other
// workstation takes its files over. The program writes nothing until a retry puts the files
// back (refuseWhileUndecided); a program that ends leaves the journal to the next start.
Journal*& undecided() {
    static Journal* j = nullptr;
    return j;
}

[[noreturn]] void failUndecided(const std::string& path, const std::string& reason, int osCode) {
    fail(EG_WRITE, 1011,
         "Speicherung unentschieden: die Änderungen konnten nicht zurückgenommen werden ("_cp + reason +
             "). Bis das gelingt, wird nichts gespeichert"_cp,
         path, osCode);
}

// What the rollback of the journal puts back, read at its first try.
void collectUndo(Journal& j) {
    if (j.undo) return;
    // Renames not yet in the journal are undone all the same; its other entries not written
    // yet cover nothing that reached the files.
    std::vector<Parsed::Entry> renames = parseEntries(j.pending, 0, j.nonce);
    std::erase_if(renames, [](const Parsed::Entry& e) { return !renameKind(e.kind); });
    Parsed p;
    if (!j.kept.empty()) {
        p.entries = parseEntries(serializeKept(j, j.kept), 0, j.nonce);
    } else if (j.file.isOpen()) {
        if (j.state == State::marked) {
            // The commit failed at its end, its blank head perhaps on the disk already: the
            // head is put back and synced before the rollback writes a byte, so a power cut
            // meanwhile never leaves a half-undone save under a journal that says it stands.
            j.file.writeAll(0, kMagic, sizeof kMagic);
            j.file.sync();
        }
        j.state = State::failed;
        p = parse(j.file, directory(j));
        if (p.verdict == Verdict::damaged)
            fail(EG_CORRUPTION, 1012, "Zurücknehmen nicht möglich: Protokoll beschädigt"_cp, j.path);
        if (p.verdict == Verdict::committed) {
            j.file.close();
            ::unlink(j.path.c_str());
            p.entries.clear();
        } else {
            j.undoPath = j.path;
        }
    }
    for (auto& e : renames) p.entries.push_back(std::move(e));
    j.undo = std::make_shared<Parsed>(std::move(p));
}

// Puts the files of `j` back. On success `j` ends (its locks released, every work area
// reading afresh); on a failure it becomes the undecided save and the error says so.
void finishRollback(Journal* j, bool refreshAreas) {
    auto refresh = [] {
        try {
            forgetAllCaches();
        } catch (...) {
        }
    };
    try {
        collectUndo(*j);
        if (!j->undoPath.empty() || !j->undo->entries.empty())
            apply(directory(*j), *j->undo, j->undoPath, j->implicit ? Owner::implicitOwn : Owner::own);
    } catch (const RtError& e) {
        j->state = State::undecided;
        undecided() = j;
        if (refreshAreas) refresh();
        failUndecided(e.info().fileName, e.info().description, e.info().osCode);
    }
    if (undecided() == j) undecided() = nullptr;
    releaseKeptLocks();
    if (refreshAreas) refresh();
    delete j;
}

// Rolls the active journal back and ends it. Throws when the rollback itself fails (the
// save is undecided then).
void rollBackActive(bool refreshAreas) {
    Journal* j = current();
    current() = nullptr;  // the rollback's own writes are not journaled
    finishRollback(j, refreshAreas);
}

// The undecided save's rollback tried again: true when there is none (any more).
bool retryUndecided() {
    Journal* j = undecided();
    if (!j) return true;
    try {
        finishRollback(j, true);
    } catch (const RtError&) {
        return false;
    }
    return true;
}

// Commit: the held changes written (after their journal), the changed files synced
// together, then the journal's head blanked and synced: from then on the save stands.
}  // namespace zev::rdd::jrnl

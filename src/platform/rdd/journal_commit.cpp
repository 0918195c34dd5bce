// Writing the journal and the held changes, and the commit.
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

// ---- writing the journal -------------------------------------------------------------------

void queueEntry(Journal& j, uint8_t kind, const std::string& name, uint64_t off, const std::string& bytes) {
    j.pending += encodeEntry(j.nonce, kind, name, off, bytes);
}

// Makes the journal under a temporary name, locked before anything is written into it
// (linkIntoPlace gives it its name), and answers its header.
std::string makeJournalFile(Journal& j) {
    j.file = FileHandle::createTemp(journalTempStem(directory(j), hostName(), ::getpid()));
    j.file.setJournaled(false);
    j.file.setWatched(false);
    // Held while the journal exists: another workstation's start leaves it alone.
    if (!j.file.tryLock(lockoff::kBase, 1, true))
        fail(EG_LOCK, 1038, "Sperre nicht möglich"_cp, j.file.path());
    return encodeHeader(j.nonce, nowNs(), j.description, workstation());
}

// Gives the journal, written under its temporary name and locked, its own name (a hard link,
// or a rename that replaces nothing: the same file either way): a journal is never seen by
// its name without its lock and its header. The other workstations are
// told first (journal_cue.cpp), so one that looks then finds the journal or its temporary
// file, held.
void linkIntoPlace(Journal& j) {
    static int counter = 0;
    const std::string temp = std::filesystem::path(j.file.path()).filename().string();
    for (;;) {
        const std::string name = journalName(hostName(), ::getpid(), std::to_string(++counter));
        announceJournal(directory(j), temp, name);
        journal::hookVerdict(directory(j) + "/" + jname::kCueName, FileOp::step);
        std::string path = directory(j) + "/" + name;
        if (j.file.linkTo(path)) {
            j.path = path;
            journal::hookVerdict(path, FileOp::step);
            return;
        }
    }
}

// Writes the queued entries (with the header, the first time) and syncs them; a new
// journal's directory entry is synced at the same time. Durable before any change of the
// files it covers reaches them.
void flushPending(Journal& j, bool make) {
    if (j.pending.empty() && (j.file.isOpen() || !make)) return;
    try {
        const bool fresh = !j.file.isOpen();
        std::string bytes = fresh ? makeJournalFile(j) : std::string();
        bytes += j.pending;
        j.file.writeAll(j.end, bytes.data(), bytes.size());
        j.end += bytes.size();
        j.pending.clear();
        if (fresh) linkIntoPlace(j);
        std::exception_ptr dirFailed;
        std::optional<std::thread> dirSync;
        if (fresh) {
            try {
                dirSync.emplace([&] {
                    try {
                        syncDirectoryNow(j.path);
                    } catch (...) {
                        dirFailed = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                syncDirectoryNow(j.path);  // no thread to be had
            }
        }
        struct Join {
            std::optional<std::thread>& t;
            ~Join() {
                if (t && t->joinable()) t->join();
            }
        } join{dirSync};
        j.file.sync();
        if (dirSync) dirSync->join();
        if (dirFailed) std::rethrow_exception(dirFailed);
    } catch (...) {
        j.state = State::failed;
        j.pending.clear();
        throw;
    }
}

// Writes the held changes into their files: first the before-images of everything they
// overwrite or cut off into the journal, synced; then the changes. The files are not synced
// here (commit syncs them).
void writeOut(Journal& j) {
    for (auto& [id, t] : j.files) {
        if (t.held.empty()) continue;
        if (!t.held.writesOnly()) takeSize(j, t);
        for (const auto& [off, bytes] : t.held.extents()) queueRange(j, t, off, bytes.size());
        if (t.held.cut() && t.held.cutAt() < t.origSize) queueRange(j, t, t.held.cutAt(), t.origSize - t.held.cutAt());
    }
    if (j.durable) {
        flushPending(j);
    } else if (j.kept.empty()) {
        j.kept.swap(j.waiting);
    } else {
        std::move(j.waiting.begin(), j.waiting.end(), std::back_inserter(j.kept));
        j.waiting.clear();
    }
    // Memos before the tables that point into them, tables before their indexes.
    auto rank = [](const TouchedFile& t) {
        const std::string ext = lowerExtension(t.path);
        return ext == ".dbt" ? 0 : ext == ".dbf" ? 1 : 2;
    };
    std::vector<TouchedFile*> order;
    for (auto& [id, t] : j.files)
        if (!t.held.empty()) order.push_back(&t);
    if (order.size() > 1)
        std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return rank(*a) < rank(*b); });
    try {
        for (TouchedFile* tp : order) {
            TouchedFile& t = *tp;
            // Writes alone (nothing cut, nothing grown past them) need no size from the disk.
            const uint64_t disk = t.held.writesOnly() ? 0 : t.out().diskSize();
            const uint64_t size = t.held.size(disk);
            uint64_t now = disk;
            if (t.held.cut() && t.held.cutAt() < disk) {
                t.out().truncateNow(t.held.cutAt());
                now = t.held.cutAt();
            }
            t.written = true;
            // From the end backwards: an appended record before the header that counts it,
            // a memo before the pointer to the next free block (other workstations read
            // tables without a lock).
            const auto& ext = t.held.extents();
            for (auto e = ext.rbegin(); e != ext.rend(); ++e) {
                t.out().writeNow(e->first, e->second.data(), e->second.size());
                now = std::max<uint64_t>(now, e->first + e->second.size());
            }
            if (now != size) t.out().truncateNow(size);
            j.heldBytes -= t.held.bytes();
            t.held.clear();
        }
    } catch (...) {
        j.state = State::failed;
        throw;
    }
}

void requireHolding(const Journal& j, const std::string& path) {
    if (j.state != State::holding) refuse(path);
}

[[noreturn]] void refuse(const std::string& path) {
    fail(EG_WRITE, 1011, "Speichern abgebrochen: ein Schreibfehler ist aufgetreten, die Änderungen werden zurückgenommen"_cp,
         path);
}

// A change that must survive a power cut whole and that a lost or torn write could leave
// half made: more than one file, or a file's size (a new record and the count of records).
bool spansFiles(Journal& j) {
    int changed = 0;
    for (auto& [id, t] : j.files) {
        if (t.held.empty()) continue;
        if (++changed > 1 || t.held.cut()) return true;
        const uint64_t disk = t.out().diskSize();
        if (t.held.size(disk) != disk) return true;
    }
    return false;
}

void commitActive(bool flushAreas, bool refreshOnFailure) {
    Journal* j = current();
    try {
        requireHolding(*j, j->path);
        if (!j->durable && j->wholeOnPowerCut && spansFiles(*j)) journal::needDurable();
        if (flushAreas) flushOpenTables();
        writeOut(*j);
        std::vector<FileHandle*> changed;
        for (auto& [id, t] : j->files)
            if (t.written) changed.push_back(&t.out());
        if (j->durable && !changed.empty()) FileHandle::syncAll(changed);
        // The files it made or replaced by a rename stand under their names before the mark.
        if (j->durable && j->renamed) syncDirectoryNow(j->path);
        if (j->file.isOpen()) {
            const char blank[sizeof kMagic] = {};
            j->state = State::marked;
            j->file.writeAll(0, blank, sizeof blank);
            j->file.sync();
        }
    } catch (...) {
        rollBackActive(refreshOnFailure);  // an undecided save's error goes up instead
        throw;
    }
    current() = nullptr;
    for (const std::string& b : j->backups) ::unlink(b.c_str());
    if (j->file.isOpen()) {
        journal::hookVerdict(j->path, FileOp::step);
        // A blank journal undoes nothing: its name need not be durably gone.
        j->file.close();
        ::unlink(j->path.c_str());
    }
    releaseKeptLocks();
    delete j;
    tellCueTrouble();
}

}  // namespace zev::rdd::jrnl

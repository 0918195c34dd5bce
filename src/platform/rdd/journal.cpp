#include "platform/base/cp850.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/journal_internal.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_naming.h"
#include "platform/rdd/journal_format.h"
#include "platform/rdd/lock_holder.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace jrnl {

FileOpHook& hook() {
    static FileOpHook h;
    return h;
}

// The hook is called one call at a time (a journal's directory is synced on a helper
// thread while the journal itself is synced), and set only between calls.
std::mutex hookMutex;
std::atomic<bool> hookSet{false};

Journal*& current() {
    static Journal* j = nullptr;
    return j;
}

// A plain pointer: it outlives every registrant, whatever order the program ends in.
OpenTables* openTables = nullptr;

void flushOpenTables() {
    if (openTables) openTables->flushChanges();
}

}  // namespace jrnl

using namespace zev::literals;
using namespace jrnl;

namespace {

uint64_t newNonce() {
    static const uint64_t base = std::random_device{}() ^ (uint64_t(std::random_device{}()) << 32) ^ nowNs();
    static uint64_t n = 0;
    return base ^ (++n * 0x9E3779B97F4A7C15ull);
}

void begin(std::string description, bool implicit, bool durable = true) {
    if (Journal* j = current()) {
        ++j->depth;
        return;
    }
    journal::refuseWhileUndecided({});
    if (!implicit) {
        // Changes made before the save belong to the state a rollback returns to.
        flushOpenTables();
    }
    auto* j = new Journal;
    j->description = std::move(description);
    j->implicit = implicit;
    j->durable = durable;
    j->nonce = newNonce();
    current() = j;
}

}  // namespace

// ---- Transaction ---------------------------------------------------------------------------

Transaction::Transaction(std::string description) { begin(std::move(description), false); }

Transaction::~Transaction() {
    if (done_) return;
    Journal* j = current();
    if (!j) return;
    if (--j->depth > 0) {
        j->state = State::failed;  // the outer save cannot be committed as a whole any more
        return;
    }
    try {
        rollBackActive(true);
    } catch (...) {
        // the save is undecided: the next save or write tries the rollback again
    }
}

void Transaction::commit() {
    if (done_) return;
    done_ = true;
    Journal* j = current();
    if (!j) return;
    if (--j->depth > 0) return;
    commitActive(!j->implicit, !j->implicit);
}

void setFileOpHook(FileOpHook h) {
    std::lock_guard<std::mutex> guard(hookMutex);
    hook() = std::move(h);
    hookSet = static_cast<bool>(hook());
}

void setOpenTables(OpenTables* tables) { openTables = tables; }

bool saveUndecided() { return undecided() != nullptr; }

// ---- engine side ---------------------------------------------------------------------------

namespace journal {

bool active() { return current() != nullptr; }

bool saveActive() { return current() && !current()->implicit; }

bool durableSaveActive() { return saveActive() && current()->durable; }

void refuseWhileUndecided(const std::string& path) {
    if (!undecided() || retryUndecided()) return;
    failUndecided(path.empty() ? undecided()->path : path, "die Datei ist noch gesperrt oder nicht beschreibbar"_cp);
}

int hookVerdict(const std::string& path, FileOp op) {
    if (!hookSet) return 0;
    std::lock_guard<std::mutex> guard(hookMutex);
    const FileOpHook& h = hook();
    return h ? h(path, op) : 0;
}

void holdWrite(FileHandle& f, uint64_t off, const void* buf, size_t n) {
    Journal* j = current();
    requireHolding(*j, f.path());
    TouchedFile& t = touch(*j, f);
    const size_t had = t.held.bytes();
    t.held.write(off, static_cast<const char*>(buf), n);
    j->heldBytes += t.held.bytes() - had;
    if (j->heldBytes > kHeldLimit) writeOut(*j);
}

void holdTruncate(FileHandle& f, uint64_t newSize) {
    Journal* j = current();
    requireHolding(*j, f.path());
    TouchedFile& t = touch(*j, f);
    const size_t had = t.held.bytes();
    t.held.truncate(newSize, t.out().diskSize());
    j->heldBytes -= had - t.held.bytes();
}

bool readHeld(const FileHandle& f, uint64_t off, void* buf, size_t n, size_t& got) {
    const TouchedFile* t = touched(f);
    if (!t || t->held.empty()) return false;
    got = t->held.read(f, off, static_cast<char*>(buf), n);
    return true;
}

uint64_t heldSize(const FileHandle& f, uint64_t diskSize) {
    const TouchedFile* t = touched(f);
    return t ? t->held.size(diskSize) : diskSize;
}

bool changes(const FileHandle& f) { return touched(f) != nullptr; }

void writeFailed() {
    // (A failure while the commit mark is written keeps that state: the rollback puts the
    // journal's head back first.)
    if (Journal* j = current(); j && j->state == State::holding) j->state = State::failed;
}

namespace {
// The file a rename is about to replace keeps the name `backup` until the save ends: a hard
// link to it, or where the file system has none, a copy of it, written and synced as
// "<backup>.part" before it is named (so a backup is never half there when a rollback
// renames it back; the start erases a part left with the other backups of a journal gone).
void keepOldFile(const std::string& target, const std::string& backup) {
    if (::link(target.c_str(), backup.c_str()) == 0) return;
    if (!noHardLinks(errno)) failErrno(EG_WRITE, 1011, "Datei kann nicht ersetzt werden", target, errno);
    FileHandle from = FileHandle::open(target, false);
    const std::string part = backupPartName(backup);
    FileHandle copy = FileHandle::create(part);
    try {
        const uint64_t size = from.diskSize();
        std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(kCopyChunk, std::max<uint64_t>(size, 1))));
        for (uint64_t off = 0; off < size;) {
            const size_t n = from.readDisk(off, buf.data(), static_cast<size_t>(std::min<uint64_t>(buf.size(), size - off)));
            if (n == 0) break;  // cut meanwhile: the copy ends where the file ends
            copy.writeNow(off, buf.data(), n);
            off += n;
        }
        copy.syncNow();
        if (!copy.linkTo(backup)) failErrno(EG_WRITE, 1011, "Datei kann nicht ersetzt werden", backup, EEXIST);
    } catch (...) {
        ::unlink(part.c_str());
        throw;
    }
}

// Runs fn under a journal of its own unless one is active: durable (on disk, undone by the
// next start after a crash) or kept in memory. Undone when fn throws.
void underOwnJournal(const std::function<void()>& fn, bool durable, bool wholeOnPowerCut = false) {
    if (active()) {
        fn();
        return;
    }
    begin({}, true, durable);
    current()->wholeOnPowerCut = wholeOnPowerCut;
    try {
        fn();
    } catch (...) {
        rollBackActive(!durable);  // an undecided save's error goes up instead
        throw;
    }
    commitActive(false, !durable);
}
}  // namespace

void underImplicitJournal(const std::function<void()>& fn) { underOwnJournal(fn, true); }

void beforeRename(const FileHandle& fresh, const std::string& target) {
    Journal* j = current();
    if (!j) return;
    if (auto it = std::find(j->announced.begin(), j->announced.end(), target); it != j->announced.end()) {
        j->announced.erase(it);
        return;
    }
    beforeRenames({{&fresh, target}});
    j->announced.pop_back();  // made at once
}

void beforeRenames(const std::vector<Renaming>& renames) {
    Journal* j = current();
    if (!j || renames.empty()) return;
    for (const Renaming& r : renames) requireHolding(*j, r.target);
    // An old file stays under a second name (after the journal's) until the save ends. The
    // journal exists first, so no start erases the second name as left over; the entries are
    // durable before the second names are made, and those before the renames.
    if (j->durable) flushPending(*j, true);
    std::vector<std::pair<std::string, std::string>> kept;  // target, its second name
    for (const auto& [fresh, target] : renames) {
        std::error_code ec;
        const std::string name = nameInDir(directory(*j), target);
        if (!std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
            queueEntry(*j, kCreatedEntry, name, madeFileMark(j->nonce, *fresh), {});
            continue;
        }
        const std::string backup =
            backupName(j->durable ? j->path : directory(*j) + "/" + journalName(hostName(), ::getpid(), "mem"),
                       j->backups.size() + kept.size() + 1);
        queueEntry(*j, kReplacedEntry, name, 0, nameInDir(directory(*j), backup));
        kept.emplace_back(target, backup);
    }
    if (j->durable) flushPending(*j);
    for (const auto& [target, backup] : kept) {
        keepOldFile(target, backup);
        j->backups.push_back(backup);
    }
    if (j->durable && !kept.empty()) syncDirectoryNow(kept.front().second);
    j->renamed = true;
    for (const Renaming& r : renames) j->announced.push_back(r.target);
}

void underMemoryJournal(const std::function<void()>& fn, bool shared) { underOwnJournal(fn, false, shared); }

void needDurable() {
    Journal* j = current();
    if (!j || j->durable) return;
    j->durable = true;
    j->pending = serializeKept(*j, j->kept) + serializeKept(*j, j->waiting) + j->pending;
    j->kept.clear();
    j->waiting.clear();
}

bool replaceInPlace(FileHandle& fresh, FileHandle& target) {
    if (!active() || !target.journaled()) return false;
    const uint64_t size = fresh.size();
    std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(kCopyChunk, std::max<uint64_t>(size, 1))));
    for (uint64_t off = 0; off < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - off));
        fresh.readExact(off, buf.data(), n);
        target.writeAll(off, buf.data(), n);
        off += n;
    }
    if (target.size() > size) target.truncate(size);
    return true;
}

}  // namespace journal

namespace {
// This journal as the file handles ask it (file_journal.h), installed before main().
class HandlesJournal final : public FileJournal {
public:
    bool active() const override { return journal::active(); }
    bool readHeld(const FileHandle& f, uint64_t off, void* buf, size_t n, size_t& got) const override {
        return journal::readHeld(f, off, buf, n, got);
    }
    uint64_t heldSize(const FileHandle& f, uint64_t diskSize) const override { return journal::heldSize(f, diskSize); }
    bool changes(const FileHandle& f) const override { return journal::changes(f); }
    void holdWrite(FileHandle& f, uint64_t off, const void* buf, size_t n) const override {
        journal::holdWrite(f, off, buf, n);
    }
    void holdTruncate(FileHandle& f, uint64_t newSize) const override { journal::holdTruncate(f, newSize); }
    void writeFailed() const override { journal::writeFailed(); }
    void refuseWhileUndecided(const std::string& path) const override { journal::refuseWhileUndecided(path); }
    int hookVerdict(const std::string& path, FileOp op) const override { return journal::hookVerdict(path, op); }
    void beforeRename(const FileHandle& fresh, const std::string& target) const override {
        journal::beforeRename(fresh, target);
    }
    bool leftJournalToCheck() const override { return journal::leftJournalToCheck(); }
    bool checkLeftJournals() const override { return journal::checkLeftJournals(); }
    bool keepLock(FileHandle& f, int64_t off, int64_t len) const override { return journal::keepLock(f, off, len); }
    bool keptByTheSave(const FileHandle& f, int64_t off, int64_t len) const override {
        return journal::keptByTheSave(f, off, len);
    }
    const FileHandle* keepsLock(const FileHandle& f, int64_t off, int64_t len) const override {
        return journal::keepsLock(f, off, len);
    }
    void forgetFileLockHeld(const FileHandle& f) const override { rdd::forgetFileLockHeld(f); }
    void handleClosing(const FileHandle& f) const override { journal::handleClosing(f); }
    void handleMoved(const FileHandle& from, FileHandle& to) const override { journal::handleMoved(from, to); }
    void makeRegistries() const override { journal::makeRegistries(); }
};
constinit const HandlesJournal handlesJournal;
[[maybe_unused]] const bool handlesAskThisJournal = (installFileJournal(handlesJournal), true);
}  // namespace

}  // namespace zev::rdd

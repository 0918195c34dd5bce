// Locks a save keeps until it ends (journal.h, keepLock).
#include "platform/rdd/journal_internal.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_holder.h"

#include <atomic>
#include <mutex>

#include "platform/base/cp850.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace jrnl {

// Locks kept until the transaction ends (journal.h, keepLock). They outlive the Journal
// object by the span of its rollback, whose own writes must be granted them.
struct KeptLock {
    FileHandle* handle;
    uint64_t dev, ino;
    int64_t off, len;
};
std::vector<KeptLock>& keptLocks() {
    static std::vector<KeptLock> k;
    return k;
}
// Handles close on other threads too (FileHandle::closeInBackground): every look at the
// list is guarded. anyKept spares the guard when nothing is kept.
std::mutex keptMutex;
std::atomic<bool> anyKept{false};

void releaseKeptLocks() {
    std::vector<KeptLock> kept;
    {
        std::lock_guard<std::mutex> guard(keptMutex);
        kept = std::move(keptLocks());
        keptLocks().clear();
        anyKept = false;
    }
    forgetFileLocksHeld();  // first: the note is not rewritten for every lock let go
    for (const KeptLock& k : kept)
        if (k.handle->isOpen()) k.handle->unlock(k.off, k.len);
}

}  // namespace jrnl

namespace journal {

using namespace jrnl;
using namespace zev::literals;

bool keepLock(FileHandle& f, int64_t off, int64_t len) {
    Journal* j = current();
    if (!j || !f.journaled() || !j->files.count({f.device(), f.inode()})) return false;
    std::lock_guard<std::mutex> guard(keptMutex);
    keptLocks().push_back({&f, f.device(), f.inode(), off, len});
    anyKept = true;
    return true;
}

bool keepLockToTheEnd(FileHandle& f, int64_t off, int64_t len) {
    Journal* j = current();
    if (!j || !f.journaled()) return false;
    touch(*j, f);
    return keepLock(f, off, len);
}

namespace {
bool kept(uint64_t dev, uint64_t ino, int64_t off, int64_t len) {
    if (!anyKept) return false;
    std::lock_guard<std::mutex> guard(keptMutex);
    for (const KeptLock& k : keptLocks())
        if (k.dev == dev && k.ino == ino && k.off <= off && off + len <= k.off + k.len) return true;
    return false;
}
}  // namespace

bool keptByTheSave(const FileHandle& f, int64_t off, int64_t len) { return kept(f.device(), f.inode(), off, len); }

// Where a save keeps a lock: a memo or index lock is kept only behind its table's append lock.
void checkLockOrder(const FileHandle& f) {
    if (!saveActive() || !f.tableInode() || !f.journaled()) return;
    if (kept(f.tableDevice(), f.tableInode(), lockoff::kBase, 1)) return;
    fail(EG_LOCK, kLockOrder,
         "Sperrreihenfolge verletzt: Sperre der Datei vor der Anfügesperre ihrer Tabelle (Programmfehler)"_cp, f.path(),
         0, "lock");
}

const FileHandle* keepsLock(const FileHandle& f, int64_t off, int64_t len) {
    if (!anyKept) return nullptr;
    std::lock_guard<std::mutex> guard(keptMutex);
    for (const KeptLock& k : keptLocks())
        if (k.dev == f.device() && k.ino == f.inode() && k.handle != &f && k.off <= off && off + len <= k.off + k.len)
            return k.handle;
    return nullptr;
}

void handleClosing(const FileHandle& f) {
    if (!anyKept) return;
    std::lock_guard<std::mutex> guard(keptMutex);
    std::erase_if(keptLocks(), [&](const KeptLock& k) { return k.handle == &f; });
}

void makeRegistries() {
    keptLocks();
    hook();
}

void handleMoved(const FileHandle& from, FileHandle& to) {
    if (!anyKept) return;
    std::lock_guard<std::mutex> guard(keptMutex);
    for (KeptLock& k : keptLocks())
        if (k.handle == &from) k.handle = &to;
}

}  // namespace journal
}  // namespace zev::rdd

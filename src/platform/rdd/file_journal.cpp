#include "platform/rdd/file_journal.h"

#include <atomic>

namespace zev::rdd {

namespace {

// No journal: no save is ever active, so nothing is held, kept or looked for.
class NoJournal final : public FileJournal {
public:
    bool active() const override { return false; }
    bool readHeld(const FileHandle&, uint64_t, void*, size_t, size_t&) const override { return false; }
    uint64_t heldSize(const FileHandle&, uint64_t diskSize) const override { return diskSize; }
    bool changes(const FileHandle&) const override { return false; }
    void holdWrite(FileHandle&, uint64_t, const void*, size_t) const override {}
    void holdTruncate(FileHandle&, uint64_t) const override {}
    void writeFailed() const override {}
    void refuseWhileUndecided(const std::string&) const override {}
    int hookVerdict(const std::string&, FileOp) const override { return 0; }
    void beforeRename(const FileHandle&, const std::string&) const override {}
    bool leftJournalToCheck() const override { return false; }
    bool checkLeftJournals() const override { return true; }
    bool keepLock(FileHandle&, int64_t, int64_t) const override { return false; }
    bool keptByTheSave(const FileHandle&, int64_t, int64_t) const override { return false; }
    const FileHandle* keepsLock(const FileHandle&, int64_t, int64_t) const override { return nullptr; }
    void forgetFileLockHeld(const FileHandle&) const override {}
    void handleClosing(const FileHandle&) const override {}
    void handleMoved(const FileHandle&, FileHandle&) const override {}
    void makeRegistries() const override {}
};
constinit const NoJournal noJournal;
std::atomic<const FileJournal*> installed{&noJournal};

}  // namespace

const FileJournal& fileJournal() { return *installed.load(std::memory_order_acquire); }

void installFileJournal(const FileJournal& journal) { installed.store(&journal, std::memory_order_release); }

}  // namespace zev::rdd

// What a file handle asks of the rollback journal (journal.h), which lies above the handles:
// the journal installs itself here when the program starts, and until it has (or in a program
// without it) every handle reads and writes its file as it is, with no save active.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zev::rdd {

class FileHandle;

// The kinds of file operation the journal's test hook hears of (journal.h, setFileOpHook).
enum class FileOp { write, truncate, sync, syncDirectory, close, step };
using FileOpHook = std::function<int(const std::string& path, FileOp op)>;

// Each call stands for the journal's function of the same name (journal.h, namespace journal;
// forgetFileLockHeld: lock_holder.h).
class FileJournal {
public:
    virtual bool active() const = 0;
    virtual bool readHeld(const FileHandle& f, uint64_t off, void* buf, size_t n, size_t& got) const = 0;
    virtual uint64_t heldSize(const FileHandle& f, uint64_t diskSize) const = 0;
    virtual bool changes(const FileHandle& f) const = 0;
    virtual void holdWrite(FileHandle& f, uint64_t off, const void* buf, size_t n) const = 0;
    virtual void holdTruncate(FileHandle& f, uint64_t newSize) const = 0;
    virtual void writeFailed() const = 0;
    virtual void refuseWhileUndecided(const std::string& path) const = 0;
    virtual int hookVerdict(const std::string& path, FileOp op) const = 0;
    virtual void beforeRename(const FileHandle& fresh, const std::string& target) const = 0;
    virtual bool leftJournalToCheck() const = 0;
    virtual bool checkLeftJournals() const = 0;
    virtual bool keepLock(FileHandle& f, int64_t off, int64_t len) const = 0;
    virtual bool keptByTheSave(const FileHandle& f, int64_t off, int64_t len) const = 0;
    virtual const FileHandle* keepsLock(const FileHandle& f, int64_t off, int64_t len) const = 0;
    virtual void forgetFileLockHeld(const FileHandle& f) const = 0;
    virtual void handleClosing(const FileHandle& f) const = 0;
    virtual void handleMoved(const FileHandle& from, FileHandle& to) const = 0;
    virtual void makeRegistries() const = 0;

protected:
    ~FileJournal() = default;
};

// The journal the handles ask: the one installed, else one that holds nothing.
const FileJournal& fileJournal();
// Installed once, by the journal, before the program's first file operation.
void installFileJournal(const FileJournal& journal);

}  // namespace zev::rdd

// A POSIX file descriptor with positioned I/O that never returns short and open-file-description
// byte-range locks (closing another descriptor of the same file never drops them), the open
// lock that stands for exclusive/shared opening among them (lock_offsets.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rdd/lock_probe.h"  // holdAsOpen, isFileHeld

namespace zev::rdd {

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& o) noexcept;
    FileHandle& operator=(FileHandle&& o) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens an existing file; a missing or unreadable file is a run-time error naming it.
    static FileHandle open(const std::string& path, bool writable);
    // Opens an existing regular file by its own name, never through a link, and checks after
    // opening that it is the file the name holds (not one swapped in meanwhile) and, with
    // `singleName`, that it has no second name (a hard link would carry the writes to a file
    // elsewhere). A missing file gives a closed handle; any other refusal is an error.
    static FileHandle openExact(const std::string& path, bool writable, bool singleName);
    // Creates (or truncates) a file for writing.
    static FileHandle create(const std::string& path);
    // Creates a fresh temporary file beside `path` ("<dir>/.<name>.XXXXXX"), held with an
    // exclusive open lock so no start-up clean-up erases it while it is written. Until it
    // is renamed into place, closing the handle (also on an error) erases the file.
    static FileHandle createTemp(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    // Identity of the file (device, inode), known for files opened by open().
    uint64_t device() const { return dev_; }
    uint64_t inode() const { return ino_; }
    // Writes to a journaled file keep its before-images in the active transaction's journal
    // (journal.h): tables, memos and indexes opened for writing. New files that are renamed
    // into place and the journal itself are not journaled.
    bool journaled() const { return journaled_; }
    void setJournaled(bool on) { journaled_ = on; }
    // A lock on a watched file (a table, memo or index file) first looks for a journal left by
    // a workstation that is gone and rolls it back (journal.h, checkLeftJournals). The
    // journal's own handles are not watched.
    bool watched() const { return watched_; }
    void setWatched(bool on) { watched_ = on; }
    // A memo or index file knows the table it belongs to (device, inode; 0 when none), for the
    // order of a save's locks (journal.h, rule 20).
    void belongsTo(const FileHandle& table) {
        tableDev_ = table.dev_;
        tableIno_ = table.ino_;
    }
    uint64_t tableDevice() const { return tableDev_; }
    uint64_t tableInode() const { return tableIno_; }
    // Closes without a word (as the destructor does, which must not throw).
    void close();
    // Closes and reports a failed close of a writable handle as a write error ("Schreibfehler"):
    // on a network share the close is where the client's write-back of what was written meets
    // its errors.
    void closeReporting();
    // Closes every one of `files`, then reports the first failed close.
    static void closeAllReporting(const std::vector<FileHandle*>& files);
    // Closes the handle on a thread of its own. The last close of a replaced large file
    // frees its cached pages, which takes a while; nothing else waits for it.
    static void closeInBackground(FileHandle&& h);

    // Reads, sizes, writes and truncations see the file as this process's running
    // transaction has changed it: its changes of a journaled file are held in memory until
    // it commits (journal.h), and every handle of the file reads them. Other processes read
    // the file as it was until then.

    // Reads exactly n bytes at off; fewer bytes available is a corruption error.
    void readExact(uint64_t off, void* buf, size_t n) const;
    // Reads up to n bytes at off; returns the count read (short only at end of file).
    size_t readSome(uint64_t off, void* buf, size_t n) const;
    void writeAll(uint64_t off, const void* buf, size_t n);
    uint64_t size() const;
    // Size and modification time (nanoseconds) in one call.
    void stat(uint64_t& size, int64_t& mtimeNs) const;
    void truncate(uint64_t n);
    // A file the running transaction changed is synced when it commits.
    void sync();
    // Whether this handle wrote or truncated the file since its last sync that succeeded.
    bool unsynced() const { return unsynced_; }

    // The file itself, past any changes a transaction holds (the journal's own work).
    // once: a single read, which may come back short before the file's end.
    size_t readDisk(uint64_t off, void* buf, size_t n, bool once = false) const;
    uint64_t diskSize() const;
    void writeNow(uint64_t off, const void* buf, size_t n);
    void truncateNow(uint64_t n);
    void syncNow();
    // Syncs the files together: the waits overlap (each on a thread of its own).
    static void syncAll(const std::vector<FileHandle*>& files);
    // A second handle of the same file (its own open file description, so neither its
    // locks nor its closing touch this handle's), writable, not journaled.
    FileHandle reopen() const;
    // The same for direct writes past the page cache (O_DIRECT), with the alignment every
    // such write's offset, length and buffer need in `align`; a closed handle when the file
    // system takes none.
    FileHandle reopenDirect(size_t& align) const;
    // Starts writing a range to disk without waiting, so a later sync() has less to wait for.
    void startWriteback(uint64_t off, uint64_t len);
    // Renames the file this handle was opened as; the handle keeps the same file.
    void renameTo(const std::string& newPath);
    // Gives the file a second name `newPath` and drops its first one; false (nothing done)
    // when `newPath` exists already.
    bool linkTo(const std::string& newPath);
    // A file made by createTemp gets its name `newPath` and is from then on an exclusive
    // open of it (the open lock createTemp took stays): no other process ever finds the
    // file there unheld. False (nothing done) when `newPath` exists already.
    bool linkAsExclusiveOpen(const std::string& newPath);

    // Byte-range locks (F_OFD_SETLK). tryLock makes one attempt. A shared lock asked for
    // where this handle holds the range exclusively leaves it exclusive.
    bool tryLock(int64_t off, int64_t len, bool exclusive);
    // The same, waiting up to `within` in the system's queue (lock_wait.h): granted the moment
    // the holder lets it go. false when not granted within the bound.
    bool lockWithin(int64_t off, int64_t len, bool exclusive, std::chrono::milliseconds within);
    // Waits until granted or timeoutMs passed (0 = one attempt).
    bool lock(int64_t off, int64_t len, bool exclusive, int timeoutMs);
    void unlock(int64_t off, int64_t len);

    // The turn of the file's own lock (lock_offsets.h, kTurn; station_lock.h): true when
    // another open file description waits for it, or when the system cannot tell
    // (lock_probe.h); waitTurn(true) tells that this one waits (false when the turn cannot be
    // held), waitTurn(false) that it waits no more.
    bool othersWaitTheirTurn() const;
    bool waitTurn(bool waiting);
    // Waits up to `within` until no other open file description waits its turn (each lets it
    // go once granted the lock), then waits as they did (waitTurn(true)). false when others
    // still wait; an error (EG_LOCK) when the system takes no lock of the file at all.
    bool waitTurnAfterOthers(std::chrono::milliseconds within);

    // The open lock (lock_offsets.h, kOpen): exclusive for an exclusive open, shared for a
    // shared open. One attempt; false when another open conflicts.
    bool tryShareLock(bool exclusive);

    // Takes the open lock this handle holds once more (shared where it holds none, and lets
    // it go again). It changes nothing for anyone, but a network client learns a file
    // afresh whenever it is granted a lock on that same file (NFS: its cached attributes and
    // pages are dropped), so a size or bytes read after it are the server's, not what the
    // client learnt at an earlier open or lock. A refused lock (another holds the file
    // exclusively) leaves what is known as it was.
    void refreshView() const;

    // True when this process holds an exclusive byte-range lock of the file (device, inode)
    // covering [off, off + len) through any handle.
    static bool processHolds(uint64_t dev, uint64_t ino, int64_t off, int64_t len);

private:
    FileHandle(int fd, std::string path, bool writable)
        : fd_(fd), path_(std::move(path)), writable_(writable) {}
    [[noreturn]] void writeError(int err, const char* what);
    void identify();
    int openLockFd(bool exclusive);
    // Closes; the error of the data descriptor's close (0 when none).
    int closeDescriptors();
    void checkSize(uint64_t end, bool writing);
    int fd_ = -1;
    int lockFd_ = -1;  // a writable description holding a read-only handle's exclusive open
    std::string path_;
    bool writable_ = false;
    bool temporary_ = false;  // erased on close until renamed
    bool journaled_ = false;
    bool watched_ = false;
    bool unsynced_ = false;
    uint64_t dev_ = 0, ino_ = 0;
    uint64_t tableDev_ = 0, tableIno_ = 0;
};

// Makes the registries that closing a handle reports to (the locks this process holds, the
// locks a save keeps, the journal's file hook). Function-local statics end in the reverse
// order of their making: an owner of handles that close at exit calls this before it makes
// them, so that the registries are still there when the handles close.
void makeCloseRegistries();

// Forces the directory entry of `path` (after a rename) to disk; a failure is a write error
// naming the directory (a rename that may not survive a power loss is not a success). A
// file system that cannot sync directories at all (EINVAL) is taken as it is.
void syncDirectoryOf(const std::string& path);
// The same at once, also inside a DirectorySyncBatch: a step of the journal that must be
// durable before the next one.
void syncDirectoryNow(const std::string& path);
// For tests: directory syncs fail with `err` (0: they are real again).
void setDirectorySyncFault(int err);

// While one is alive on this thread, syncDirectoryOf() only notes the directory, and each
// directory noted is synced once when the outermost batch ends. For a series of
// replacements in one directory (the start-up maintenance): every new file is still synced
// before its rename; the renames become durable together instead of one by one.
class DirectorySyncBatch {
public:
    DirectorySyncBatch();
    // Syncs what the outermost batch noted; a failure is an error (syncDirectoryOf). A batch
    // left without finish(), by an error, syncs in its destructor and reports nothing.
    void finish();
    ~DirectorySyncBatch();
    DirectorySyncBatch(const DirectorySyncBatch&) = delete;
    DirectorySyncBatch& operator=(const DirectorySyncBatch&) = delete;

private:
    bool finished_ = false;
};

// Erases the hidden copies in `dir` that pack, zap, copy and index builds write before the
// rename and that a killed process left behind (plain files under a copy's exact name); a
// copy some process still holds stays.
// Returns the number erased.
int removeLeftoverCopies(const std::string& dir);

}  // namespace zev::rdd

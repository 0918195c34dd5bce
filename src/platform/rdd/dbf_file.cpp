#include "platform/rdd/dbf_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/cp850.h"
#include "platform/rdd/direct_append.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/mapped_read.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/station_lock.h"
#include "platform/rdd/station_waits.h"
#include "platform/rt/read_only.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {
constexpr size_t kWindowBytes = 64 * 1024;
constexpr uint32_t kJumpRecords = 4;
constexpr size_t kScanBytes = 1024 * 1024;
constexpr size_t kPackBytes = 4 * kScanBytes;
constexpr uint64_t kMapBytes = 1024 * 1024;  // smaller tables are read through the window
constexpr int kHeaderLockMs = 2000;

std::string memoPathFor(const std::string& dbfPath) { return siblingFile(dbfPath, ".dbt"); }

// Writes a fresh empty memo file under a temporary name and renames it into place.
void createEmptyMemo(const std::string& memoPath, bool sync) {
    FileHandle tmp = FileHandle::createTemp(memoPath);
    MemoFile::writeEmpty(tmp);
    if (sync) tmp.sync();
    tmp.renameTo(memoPath);
}
}  // namespace

std::unique_ptr<DbfFile> DbfFile::open(const std::string& path, OpenMode mode) {
    // The share lock may roll back a left journal first, which can put the table's old file
    // back under its name (a maintenance ended between its renames): the table is the file
    // the name leads to once the lock is held, so it is opened again then.
    for (int round = 1;; ++round) {
        FileHandle file = FileHandle::open(path, !mode.readOnly);
        if (!file.tryShareLock(!mode.shared)) return nullptr;
        struct stat st {};
        const bool moved = ::stat(path.c_str(), &st) == 0 && (static_cast<uint64_t>(st.st_ino) != file.inode() ||
                                                              static_cast<uint64_t>(st.st_dev) != file.device());
        if (!moved || round == 3) return opened(std::move(file), path, mode);
    }
}

std::unique_ptr<DbfFile> DbfFile::createOpen(const std::string& path, const DbfStructure& structure) {
    requireChangesAllowed("create", path);
    DbfStructure s = structure;
    s.setRecordCount(0);
    FileHandle tmp = FileHandle::createTemp(path);
    std::string head = s.serialize() + '\x1A';
    tmp.writeAll(0, head.data(), head.size());
    tmp.sync();
    if (!tmp.linkAsExclusiveOpen(path)) return nullptr;  // the temporary file goes with tmp
    try {
        syncDirectoryOf(path);
        if (s.hasMemo()) createEmptyMemo(memoPathFor(path), true);
        return opened(std::move(tmp), path, {false, false});
    } catch (...) {
        ::unlink(path.c_str());  // still held: nobody else has it
        throw;
    }
}

// The table behind a file opened with its share lock taken.
std::unique_ptr<DbfFile> DbfFile::opened(FileHandle&& file, const std::string& path, OpenMode mode) {
    std::unique_ptr<DbfFile> t(new DbfFile);
    t->mode_ = mode;
    t->file_ = std::move(file);
    // Header before size: another workstation appends the record before it counts it. The
    // size is learnt afresh after the header is read (the share lock taken again): a network
    // client may still hold the size it learnt at the open, before another workstation's
    // append that the header already counts.
    uint8_t head[32] = {};
    t->file_.readSome(0, head, sizeof head);
    if (mode.shared) t->file_.refreshView();
    uint64_t size = t->file_.size();
    t->s_ = DbfStructure::parseFixed(head, size, path);
    std::string header(t->s_.headerLen(), '\0');
    t->file_.readExact(0, header.data(), header.size());
    t->s_.parseFields(header, path);
    if (t->s_.hasMemo()) {
        auto memoPath = findFile(memoPathFor(path), ".dbt");
        if (!memoPath) fail(EG_OPEN, 1001, "Memodatei fehlt", memoPathFor(path), 0, "open");
        t->memo_ = MemoFile::open(*memoPath, mode.shared, mode.readOnly);
        t->memo_->handle().belongsTo(t->file_);
    }
    t->winCapacity_ = static_cast<uint32_t>(std::max<size_t>(1, kWindowBytes / t->s_.recordLen()));
    // Records written behind a header count that was never updated (another workstation
    // still appending, or a program that ended before closing) count as well.
    t->s_.setRecordCount(static_cast<uint32_t>((size - t->s_.headerLen()) / t->s_.recordLen()));
    return t;
}

void DbfFile::create(const std::string& path, const DbfStructure& structure, bool scratch) {
    requireChangesAllowed("create", path);
    DbfStructure s = structure;
    s.setRecordCount(0);
    if (s.hasMemo()) createEmptyMemo(memoPathFor(path), !scratch);
    FileHandle tmp = FileHandle::createTemp(path);
    std::string head = s.serialize() + '\x1A';
    tmp.writeAll(0, head.data(), head.size());
    if (!scratch) tmp.sync();
    tmp.renameTo(path);
    if (!scratch) syncDirectoryOf(path);
}

DbfFile::~DbfFile() {
    try {
        flush();
    } catch (...) {
        // closing must not throw; the error was a write failure already reported elsewhere
    }
    dropMapping();
}

const char* DbfFile::mappedRecord(uint32_t recno) {
    // Changes a running transaction holds are read through the handle.
    if (journal::active() && journal::changes(file_)) return nullptr;
    if (!map_ && !mapTried_) {
        mapTried_ = true;
        const uint64_t size = file_.size();
        if (size >= kMapBytes) {
            void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, file_.fd(), 0);
            if (p != MAP_FAILED) {
                map_ = static_cast<const char*>(p);
                mapLen_ = static_cast<size_t>(size);
            }
        }
    }
    const uint64_t off = s_.headerLen() + uint64_t(recno - 1) * s_.recordLen();
    return map_ && off + s_.recordLen() <= mapLen_ ? map_ + off : nullptr;
}

void DbfFile::dropMapping() {
    if (map_) ::munmap(const_cast<char*>(map_), mapLen_);
    map_ = nullptr;
    mapLen_ = 0;
    mapTried_ = false;
}

uint32_t DbfFile::refreshRecordCount() {
    if (!mode_.shared) return s_.recordCount();  // only this handle can change it
    // The size is read like a record: a save of a workstation that is gone would count the
    // records it appended, so it is rolled back first.
    journal::readAgain(file_);
    return learnRecordCount();
}

uint32_t DbfFile::learnRecordCount() {
    if (!mode_.shared) return s_.recordCount();
    // Learnt under a lock of this file: a network client may hold an older size from its
    // open, or from a lock it took on another file.
    file_.refreshView();
    uint64_t size = file_.size();
    uint64_t n = size > s_.headerLen() ? (size - s_.headerLen()) / s_.recordLen() : 0;
    s_.setRecordCount(static_cast<uint32_t>(n));
    return s_.recordCount();
}

bool DbfFile::readRecord(uint32_t recno, char* dst) {
    const uint32_t len = s_.recordLen();
    if (mode_.shared) {
        const uint64_t off = s_.headerLen() + uint64_t(recno - 1) * len;
        const bool whole = file_.readSome(off, dst, len) == len;
        // What was read may be a save of a workstation that is gone: rolled back, read
        // again. A rollback (here or at another workstation) since the count was learnt may
        // have cut the record off with the other records that save appended: the count is
        // learnt afresh, and a record past it is gone and reads blank.
        if (!journal::readAgain(file_) && whole) return true;
        if (recno > refreshRecordCount()) {
            const std::string blank = s_.blankRecord();
            std::memcpy(dst, blank.data(), len);
            return false;
        }
        file_.readExact(off, dst, len);
        return true;
    }
    if (recno < winFirst_ || recno >= winFirst_ + winCount_) {
        if (const char* r = mappedRecord(recno)) {
            if (copyFromMapping(dst, r, len)) return true;
            // Another program shortened the file under the mapping.
            dropMapping();
            fail(EG_CORRUPTION, 1012, "Datei ist kürzer als ihr Kopf angibt"_cp, path());
        }
        loadWindow(recno);
    }
    std::memcpy(dst, win_.data() + size_t(recno - winFirst_) * len, len);
    return true;
}

void DbfFile::loadWindow(uint32_t recno) {
    flushWindow();
    const uint32_t len = s_.recordLen();
    // Reading on from the window fills a whole window; moving backwards, the window ends at
    // recno; any other jump (index order, goto) reads little, so scattered reads stay cheap.
    uint32_t first = recno, want = kJumpRecords;
    if (winCount_ && recno == winFirst_ + winCount_) want = winCapacity_;
    if (winCount_ && recno + 1 == winFirst_) {
        want = winCapacity_;
        first = recno >= winCapacity_ ? recno - winCapacity_ + 1 : 1;
    }
    uint32_t count = std::min({want, winCapacity_, s_.recordCount() - first + 1});
    win_.resize(size_t(winCapacity_) * len);
    file_.readExact(s_.headerLen() + uint64_t(first - 1) * len, win_.data(), size_t(count) * len);
    winFirst_ = first;
    winCount_ = count;
}

void DbfFile::flushWindow() {
    if (dirtyHi_ <= dirtyLo_) return;
    const uint32_t len = s_.recordLen();
    file_.writeAll(s_.headerLen() + uint64_t(dirtyLo_ - 1) * len,
                   win_.data() + size_t(dirtyLo_ - winFirst_) * len, size_t(dirtyHi_ - dirtyLo_) * len);
    dirtyLo_ = dirtyHi_ = 0;
}

void DbfFile::writeRecord(uint32_t recno, const char* src) {
    requireChangesAllowed("write", path());
    const uint32_t len = s_.recordLen();
    if (mode_.shared) {
        file_.writeAll(s_.headerLen() + uint64_t(recno - 1) * len, src, len);
        return;
    }
    if (recno < winFirst_ || recno >= winFirst_ + winCount_) loadWindow(recno);
    std::memcpy(win_.data() + size_t(recno - winFirst_) * len, src, len);
    if (dirtyHi_ <= dirtyLo_) {
        dirtyLo_ = recno;
        dirtyHi_ = recno + 1;
    } else {
        dirtyLo_ = std::min(dirtyLo_, recno);
        dirtyHi_ = std::max(dirtyHi_, recno + 1);
    }
}

uint32_t DbfFile::appendRecord(const char* src, bool lockNew) {
    requireChangesAllowed("append", path());
    const uint32_t len = s_.recordLen();
    if (!mode_.shared) {
        uint32_t recno = s_.recordCount() + 1;
        bool extends = winCount_ && winFirst_ + winCount_ == recno && winCount_ < winCapacity_;
        if (!extends) {
            flushWindow();
            win_.resize(size_t(winCapacity_) * len);
            winFirst_ = recno;
            winCount_ = 0;
        }
        ++winCount_;
        s_.setRecordCount(recno);
        headerDirty_ = true;
        writeRecord(recno, src);
        return recno;
    }
    // Inside a save the append lock is kept to its end: a wait for it is a wait for another
    // workstation's save, told and named like the wait for an index.
    if (journal::saveActive()) lockAppendAheadInSave();
    if (!file_.lock(lockoff::kBase, 1, true, kHeaderLockMs)) return 0;
    struct Unlock {
        FileHandle& f;
        ~Unlock() { f.unlock(lockoff::kBase, 1); }
    } unlock{file_};
    uint32_t recno = refreshRecordCount() + 1;
    if (lockNew && !lockRecord(recno)) return 0;
    std::string rec(src, len);
    rec += '\x1A';
    file_.writeAll(s_.headerLen() + uint64_t(recno - 1) * len, rec.data(), rec.size());
    s_.setRecordCount(recno);
    writeHeaderCount();
    return recno;
}

// Every save takes a table's locks in one order: the append lock, then the memo lock, then
// the index locks, and keeps them to its end (the append lock is waited for, noted and named
// as an index lock is: lock_holder.h). A save that changes an index key or a memo of a
// record it did not append would otherwise hold the index while it waits for the append
// lock of its next new record, and a save appending meanwhile would hold the append lock
// while it waits for that index: each would wait for the other until one gave up.
void DbfFile::lockAppendAheadInSave() {
    if (!mode_.shared || !journal::active() || journal::keptByTheSave(file_, lockoff::kBase, 1)) return;
    lockWaitingForStation(file_, lockoff::kBase, 1, "Tabelle");
    if (!journal::keepLockToTheEnd(file_, lockoff::kBase, 1)) file_.unlock(lockoff::kBase, 1);
}

void DbfFile::writeHeaderCount() {
    auto fixed = s_.fixedBytes();
    file_.writeAll(1, fixed.data() + 1, 7);
    headerDirty_ = false;
}

void DbfFile::writeEofMark() {
    char eof = '\x1A';
    file_.writeAll(s_.headerLen() + uint64_t(s_.recordCount()) * s_.recordLen(), &eof, 1);
}

void DbfFile::flush() {
    if (!file_.isOpen() || mode_.readOnly) return;
    flushWindow();
    if (headerDirty_) {
        writeEofMark();
        writeHeaderCount();
    }
}

void DbfFile::forgetCache() {
    dropMapping();
    winFirst_ = winCount_ = 0;
    dirtyLo_ = dirtyHi_ = 0;
    headerDirty_ = false;
    if (!file_.isOpen()) return;
    const uint64_t size = file_.size();
    s_.setRecordCount(size > s_.headerLen() ? static_cast<uint32_t>((size - s_.headerLen()) / s_.recordLen()) : 0);
}

void DbfFile::commit() {
    flush();
    if (!mode_.readOnly) {
        file_.sync();
        if (memo_) memo_->handle().sync();
    }
}

void DbfFile::unsyncedFiles(std::vector<FileHandle*>& out) {
    if (file_.unsynced()) out.push_back(&file_);
    if (memo_ && memo_->handle().unsynced()) out.push_back(&memo_->handle());
}

void DbfFile::filesToClose(std::vector<FileHandle*>& out) {
    flush();
    dropMapping();
    out.push_back(&file_);
    if (memo_) out.push_back(&memo_->handle());
}

bool DbfFile::lockRecord(uint32_t recno) {
    if (!mode_.shared || fileLocked_) return true;
    return file_.tryLock(lockoff::record(recno), 1, true);
}

void DbfFile::unlockRecord(uint32_t recno) {
    // Under the file lock a record unlock would punch a hole in the file lock's range.
    if (!mode_.shared || fileLocked_) return;
    file_.unlock(lockoff::record(recno), 1);
}

bool DbfFile::lockFile() {
    if (!mode_.shared) return true;
    fileLocked_ = file_.tryLock(lockoff::kFileStart, lockoff::kFileLength, true);
    return fileLocked_;
}

void DbfFile::unlockFile() {
    if (!mode_.shared) return;
    file_.unlock(lockoff::kFileStart, lockoff::kFileLength);
    fileLocked_ = false;
}

// Records read in one chunk: up to `bytes`, but no more than there are (a small table
// gets a small buffer; a large zeroed buffer costs more than reading the table).
uint32_t DbfFile::recordsPerChunk(uint32_t records, size_t bytes) const {
    const size_t fit = std::max<size_t>(1, bytes / s_.recordLen());
    return static_cast<uint32_t>(std::max<size_t>(1, std::min<size_t>(fit, records)));
}

void DbfFile::scan(uint32_t first, uint32_t last,
                   const std::function<void(uint32_t, const char*)>& fn) {
    if (first < 1) first = 1;
    last = std::min(last, recordCount());
    if (first > last) return;
    flushWindow();
    const uint32_t len = s_.recordLen();
    const uint32_t per = recordsPerChunk(last - first + 1, kScanBytes);
    std::vector<char> buf(size_t(per) * len);
    for (uint32_t r = first; r <= last;) {
        uint32_t n = std::min(per, last - r + 1);
        const uint64_t off = s_.headerLen() + uint64_t(r - 1) * len;
        const bool whole = file_.readSome(off, buf.data(), size_t(n) * len) == size_t(n) * len;
        // As readRecord: what was read may be a save of a workstation that is gone, rolled
        // back now (or since the count was learnt). The records that save appended are gone
        // with it: the scan ends before them.
        if (mode_.shared && (journal::readAgain(file_) || !whole)) {
            last = std::min(last, refreshRecordCount());
            if (r > last) break;
            n = std::min(n, last - r + 1);
            file_.readExact(off, buf.data(), size_t(n) * len);
        } else if (!whole) {
            file_.readExact(off, buf.data(), size_t(n) * len);  // shorter than its header: damaged
        }
        for (uint32_t i = 0; i < n; ++i) fn(r + i, buf.data() + size_t(i) * len);
        r += n;
    }
}

// Header with the new count and the end mark: the new file is complete, not yet synced.
void DbfFile::finishFile(FileHandle& fresh, uint32_t count) {
    DbfStructure s = s_;
    s.setRecordCount(count);
    std::string head = s.serialize();
    fresh.writeAll(0, head.data(), head.size());
    char eof = '\x1A';
    fresh.writeAll(head.size() + uint64_t(count) * s.recordLen(), &eof, 1);
}

void DbfFile::replaceWith(FileHandle&& fresh, uint32_t count) {
    finishFile(fresh, count);
    // Inside a transaction the file keeps its place and takes the new content through the
    // journal, so a rollback can return to the old one.
    if (journal::replaceInPlace(fresh, file_)) {
        forgetCache();
        s_.setRecordCount(count);
        return;
    }
    fresh.sync();
    adoptPacked(std::move(fresh), count);
    syncDirectoryOf(file_.path());
}

void DbfFile::adoptPacked(FileHandle&& fresh, uint32_t count) {
    if (!fresh.tryShareLock(true))
        fail(EG_WRITE, 1011, "Neue Tabellendatei ist gesperrt", fresh.path());
    std::string target = file_.path();
    // Put in place only over the file it replaces: a name that leads elsewhere now (a work
    // copy whose name another workstation took) is not taken away from that one's file.
    if (!nameLeadsTo(target, file_.fd()))
        fail(EG_WRITE, kNameTakenAway, "Datei wurde inzwischen ersetzt oder gelöscht und wird nicht überschrieben"_cp,
             target);
    fresh.renameTo(target);
    dropMapping();
    FileHandle::closeInBackground(std::exchange(file_, std::move(fresh)));
    s_.setRecordCount(count);
    winFirst_ = winCount_ = 0;
    dirtyLo_ = dirtyHi_ = 0;
    headerDirty_ = false;
}

namespace {
// Hands each kept record in turn to a function.
class EachRecord : public PackSink {
public:
    EachRecord(const std::function<void(uint32_t, const char*)>& fn, uint32_t len) : fn_(fn), len_(len) {}
    char* buffer(size_t bytes) override {
        buf_.resize(bytes);
        return buf_.data();
    }
    void chunk(uint32_t first, const char* records, uint32_t count, std::function<void()> write) override {
        for (uint32_t i = 0; i < count; ++i) fn_(first + i, records + size_t(i) * len_);
        if (write) write();
    }

private:
    const std::function<void(uint32_t, const char*)>& fn_;
    uint32_t len_;
    std::vector<char> buf_;
};
}  // namespace

uint32_t DbfFile::pack(const std::function<void(uint32_t, const char*)>& kept) {
    requireChangesAllowed("pack", path());
    if (mode_.shared) fail(EG_SHARED, 1023, "Exklusiver Zugriff erforderlich", path(), 0, "pack");
    flush();
    std::optional<FileHandle> tmp;  // made at the first deleted record
    EachRecord each(kept, s_.recordLen());
    uint32_t count = packByReading(tmp, kept ? &each : nullptr);
    if (!tmp) return count;  // nothing deleted: the table stays as it is
    replaceWith(std::move(*tmp), count);
    return count;
}

uint32_t DbfFile::packInto(std::optional<FileHandle>& fresh, PackSink* kept) {
    requireChangesAllowed("pack", path());
    if (mode_.shared) fail(EG_SHARED, 1023, "Exklusiver Zugriff erforderlich", path(), 0, "pack");
    flush();
    fresh.reset();
    uint32_t count = packByReading(fresh, kept);
    if (fresh) finishFile(*fresh, count);
    return count;
}

// Copies the first `count` records unchanged into the new file (all live), as the records
// after them go (past the page cache when that is slow).
void DbfFile::copyRecords(DirectAppend& out, uint32_t count) {
    const uint64_t end = s_.headerLen() + uint64_t(count) * s_.recordLen();
    std::vector<char> buf(size_t(recordsPerChunk(count, kScanBytes)) * s_.recordLen());
    for (uint64_t pos = s_.headerLen(); pos < end;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), end - pos));
        file_.readExact(pos, buf.data(), n);
        out.write(pos, buf.data(), n);
        pos += n;
    }
}

// Each chunk is read, its live records moved together in place and handed to `kept`; once a
// deleted record was met, they are also written on into the new file, by the sink beside its
// work on them (on this thread while a transaction runs: its state is this thread's).
uint32_t DbfFile::packByReading(std::optional<FileHandle>& out, PackSink* kept) {
    const uint32_t len = s_.recordLen();
    // larger chunks than a scan's: each is handed to other threads, and waking them costs
    const uint32_t per = recordsPerChunk(recordCount(), kPackBytes);
    const bool writeAside = !journal::active();
    std::vector<char> own;
    if (!kept) own.resize(size_t(per) * len);
    std::optional<DirectAppend> appended;  // the new file's records (outlives the sink's writes)
    struct Settle {
        PackSink* sink;
        ~Settle() {
            if (sink) sink->settle();
        }
    } settle{kept};
    uint64_t pos = s_.headerLen();
    uint32_t count = 0;
    for (uint32_t r = 1, last = recordCount(); r <= last;) {
        uint32_t n = std::min(per, last - r + 1);
        char* buf = kept ? kept->buffer(size_t(per) * len) : own.data();
        file_.readExact(s_.headerLen() + uint64_t(r - 1) * len, buf, size_t(n) * len);
        size_t used = 0;
        for (uint32_t i = 0; i < n;) {
            if (buf[size_t(i) * len] == '*') {
                if (!out) {
                    out.emplace(FileHandle::createTemp(path()));
                    appended.emplace(*out);
                    copyRecords(*appended, r - 1);  // the chunks before this one were all live
                }
                ++i;
                continue;
            }
            uint32_t end = i + 1;  // a run of live records moves as one
            while (end < n && buf[size_t(end) * len] != '*') ++end;
            const size_t bytes = size_t(end - i) * len;
            if (used != size_t(i) * len) std::memmove(buf + used, buf + size_t(i) * len, bytes);
            used += bytes;
            i = end;
        }
        const auto live = static_cast<uint32_t>(used / len);
        std::function<void()> write;
        if (out && used) {
            write = [a = &*appended, pos, buf, used] { a->write(pos, buf, used); };
        }
        if (kept && live) kept->chunk(count + 1, buf, live, writeAside ? write : nullptr);
        if (write && (!kept || !writeAside)) write();
        count += live;
        pos += used;
        r += n;
    }
    if (appended) {
        settle.sink = nullptr;
        if (kept) kept->settle();
        appended->finish();
    }
    return count;
}

void DbfFile::zap() {
    requireChangesAllowed("zap", path());
    if (mode_.shared) fail(EG_SHARED, 1023, "Exklusiver Zugriff erforderlich", path(), 0, "zap");
    flush();
    const bool inPlace = journal::active();
    replaceWith(FileHandle::createTemp(path()), 0);
    if (memo_ && inPlace) {
        FileHandle empty = FileHandle::createTemp(memo_->path());
        MemoFile::writeEmpty(empty);
        journal::replaceInPlace(empty, memo_->handle());
    } else if (memo_) {
        std::string memoPath = memo_->path();
        createEmptyMemo(memoPath, true);
        memo_ = MemoFile::open(memoPath, false, false);
    }
}

}  // namespace zev::rdd

// An open DBF table file with its memo file: record I/O, appends, header upkeep, locks on
// the classic offsets, and the maintenance that rewrites the file (pack, zap).
//
// Exclusive mode keeps a window of records in memory (read-ahead, written back on flush);
// shared mode reads every record from the file and learns the record count from the file
// size, so other processes' appends and changes are seen at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rdd/dbf_structure.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/memo_file.h"

namespace zev::rdd {

class DirectAppend;

struct OpenMode {
    bool shared = false;
    bool readOnly = false;
};

// Receives the kept records of a pack chunk by chunk, numbered on from `first`. Each chunk is
// read into a buffer the sink gives and that stays the sink's, so it may go on working on a
// chunk on other threads after chunk() returned; settle() waits for that work. It is called
// once the last chunk is handed over, and also when the pack fails.
// A chunk may come with `write`, which puts its records into the new file: the sink runs it
// once, beside its own work on the chunk and before that buffer is given out again, and an
// error it throws fails the pack.
class PackSink {
public:
    virtual ~PackSink() = default;
    virtual char* buffer(size_t bytes) = 0;
    virtual void chunk(uint32_t first, const char* records, uint32_t count, std::function<void()> write) = 0;
    virtual void settle() noexcept {}
};

class DbfFile {
public:
    // Opens an existing table (and its memo file). nullptr when another open of the file
    // conflicts with the requested mode; a missing or damaged file is a run-time error.
    static std::unique_ptr<DbfFile> open(const std::string& path, OpenMode mode);
    // Creates a new, empty table (and memo file) or replaces one; written under a temporary
    // name and renamed, so the old file stays whole until the new one is complete.
    // `scratch`: a file that its caller fills, syncs and renames into place itself, so the
    // empty file is not synced on its own (each sync waits for the disk).
    static void create(const std::string& path, const DbfStructure& structure, bool scratch = false);
    // Creates a new, empty table and opens it exclusively in one step: made under a temporary
    // name with the open's share lock taken, then linked to `path`, so no other workstation
    // finds it there unheld (and erases or takes it). nullptr (nothing made) when `path`
    // exists already.
    static std::unique_ptr<DbfFile> createOpen(const std::string& path, const DbfStructure& structure);

    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    const std::string& path() const { return file_.path(); }
    const DbfStructure& structure() const { return s_; }
    bool shared() const { return mode_.shared; }
    bool readOnly() const { return mode_.readOnly; }
    MemoFile* memo() { return memo_ ? &*memo_ : nullptr; }
    const FileHandle& handle() const { return file_; }

    uint32_t recordCount() const { return s_.recordCount(); }
    // Shared mode: the count from the file size (appends of other processes); exclusive: as known.
    uint32_t refreshRecordCount();
    // The same without the look for left journals ahead of it (journal.h, rule 5), for a
    // caller that reads a record with readRecord next, whose look after the read covers the
    // count as well (it learns the count afresh when that look rolled a save back).
    uint32_t learnRecordCount();

    // Copies record `recno` (1-based, <= recordCount()) into dst (recordLen bytes). Shared
    // mode: false (dst blank, recordCount() learnt afresh) when the record is gone, cut off
    // since the count was learnt by the rollback of a save of a workstation that is gone.
    bool readRecord(uint32_t recno, char* dst);
    void writeRecord(uint32_t recno, const char* src);
    // Appends a record. Shared mode: under the header lock, and the new record is locked
    // when lockNew; returns 0 when the append lock was not granted.
    uint32_t appendRecord(const char* src, bool lockNew);
    // Inside a save, before the first index or memo lock of a shared table: its append lock,
    // kept to the save's end as after an append (see the .cpp).
    void lockAppendAheadInSave();

    // Writes buffered records and the header; commit also forces them to disk.
    void flush();
    void commit();
    // Adds the table's and memo's handles that wrote since their last sync.
    void unsyncedFiles(std::vector<FileHandle*>& out);
    // Writes what it holds and adds the table's and memo's handles, to be closed by the caller.
    void filesToClose(std::vector<FileHandle*>& out);
    // Drops every record held in memory, written or not, and takes the record count from
    // the file: after a rollback put the file back.
    void forgetCache();

    // Locks on the classic offsets; always granted in exclusive mode.
    bool lockRecord(uint32_t recno);
    void unlockRecord(uint32_t recno);
    bool lockFile();
    void unlockFile();

    // Reads records [first, last] in large chunks and calls fn(recno, record) for each. It
    // ends early where a rollback of a workstation that is gone cut off what it had appended.
    void scan(uint32_t first, uint32_t last,
              const std::function<void(uint32_t, const char*)>& fn);

    // Exclusive only: removes deleted records (new file synced, then renamed over the old
    // one). `kept` sees each kept record in order with its new number and its bytes. A table
    // without deleted records is left as it is (no copy written). Returns the record count.
    uint32_t pack(const std::function<void(uint32_t newRecno, const char* record)>& kept = {});
    // The same, but a new file is handed to `fresh` complete and unsynced instead of
    // replacing the table: the caller syncs it (together with others) and then calls
    // adoptPacked(), until which the table stays as it was. `fresh` stays empty when
    // nothing was deleted. `kept` receives the kept records chunk by chunk and (unless a
    // transaction runs) writes them into the new file.
    uint32_t packInto(std::optional<FileHandle>& fresh, PackSink* kept);
    // Renames the synced new file of packInto() over the table and uses it; the caller syncs
    // the directory.
    void adoptPacked(FileHandle&& fresh, uint32_t count);
    // Exclusive only: removes every record; the memo file is emptied too.
    void zap();

private:
    DbfFile() = default;
    static std::unique_ptr<DbfFile> opened(FileHandle&& file, const std::string& path, OpenMode mode);
    void loadWindow(uint32_t recno);
    void flushWindow();
    void writeHeaderCount();
    void replaceWith(FileHandle&& fresh, uint32_t count);
    void finishFile(FileHandle& fresh, uint32_t count);
    uint32_t recordsPerChunk(uint32_t records, size_t bytes) const;
    void writeEofMark();
    uint32_t packByReading(std::optional<FileHandle>& out, PackSink* kept);
    void copyRecords(DirectAppend& out, uint32_t count);

    FileHandle file_;
    DbfStructure s_;
    OpenMode mode_;
    std::optional<MemoFile> memo_;
    bool headerDirty_ = false;
    bool fileLocked_ = false;

    // Exclusive mode: the file mapped for reading, so records read out of turn (in index
    // order) cost no system call each. Only this program changes a table it holds
    // exclusively: the mapping is dropped whenever the file is replaced or put back, and
    // records past its end (appended since) are read through the window.
    const char* mappedRecord(uint32_t recno);
    void dropMapping();
    const char* map_ = nullptr;
    size_t mapLen_ = 0;
    bool mapTried_ = false;

    // Exclusive-mode window of records [winFirst_, winFirst_ + winCount_).
    std::vector<char> win_;
    uint32_t winFirst_ = 0;
    uint32_t winCount_ = 0;
    uint32_t winCapacity_ = 0;
    uint32_t dirtyLo_ = 0, dirtyHi_ = 0;  // dirty records [lo, hi), 0/0 = none
};

}  // namespace zev::rdd

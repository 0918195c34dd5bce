// Every lock this program takes on a file of the working directory, in one place.
//
// All of them are open-file-description byte-range locks (F_OFD_SETLK: closing another
// descriptor of the file never drops them) on bytes that lie beyond any data: nothing is
// ever written at or past kBase. So a lock never covers a data byte, and a file server on
// which byte-range locks are mandatory (SMB) never refuses a read or write of data. There is
// no flock() anywhere: an NFS or SMB client turns flock() into a lock over the whole file on
// the server, which then refuses every other workstation's record and header locks (and, on
// SMB, its reads and writes).
//
// The classic offsets (header, records, file lock, index lock) are those other DBF programs
// use; the others lie past the classic ranges.
//
//   offset               length   file        mode         meaning (who takes it)
//   kBase                1        .dbf        exclusive    header/append lock (DbfFile::appendRecord,
//                                                          the record count under it; a rollback;
//                                                          inside a save taken ahead of the table's
//                                                          index and memo locks and kept to its end)
//   record(r) = kBase+r  1        .dbf        exclusive    record r (DbfFile::lockRecord; a rollback,
//                                                          for the records it puts back)
//   kFileStart           kFileLength .dbf     exclusive    file lock, every record (DbfFile::lockFile)
//   kBase                1        .ntx        exclusive    index lock (NtxFile::lock; a rollback)
//   kBase                1        .dbt        exclusive    memo block allocation (MemoFile; a rollback)
//   kBase                1        journal     exclusive    the journal's workstation is alive (its
//                                                          save, journal_commit.cpp)
//   kBase + 1            1        journal     exclusive    a rollback of it runs (taken with kBase by
//                                                          whoever rolls a left journal back)
//   kOpen                1        any         shared       a shared open (DbfFile, MemoFile, a
//                                                          rollback's handle: FileHandle::tryShareLock)
//                                             exclusive    an exclusive open; a file being made under
//                                                          a temporary name (createTemp, journals
//                                                          being made); a work copy in use
//                                                          (holdAsOpen); isFileHeld tests it
//   kNewNumber           1        best .dbf   exclusive    a new order number is being chosen
//                                                          (cases/new_order.cpp)
//   kTurn                1        .dbf .ntx   shared       a writer or reader waits for the file's
//                                 .dbt                     own lock at kBase (station_lock.h): a
//                                                          writer that asks for it anew while
//                                                          another waits lets that one go first
//                                             exclusive    (waited for) until those waiting first
//                                                          were granted the lock, then shared
//
// kBase + 1 + kFileLength - 1 = 2,000,000,000 ends the classic ranges; 2,000,000,001 stays
// free between them and ours.
//
// Largest file: kMaxFileSize = 1,000,000,000 bytes (offsets 0 to 999,999,999) for every
// file the engine writes; a write or size beyond it is refused (FileHandle::writeAll). The
// largest record number is then below 1,000,000,000, so record locks stay inside the file
// lock's range and below kOpen.
#pragma once

#include <cstdint>

namespace zev::rdd::lockoff {

constexpr int64_t kBase = 1000000000;
constexpr int64_t kFileStart = kBase + 1;
constexpr int64_t kFileLength = 1000000000;
constexpr int64_t record(uint32_t recno) { return kBase + recno; }
constexpr int64_t kOpen = 2000000002;
constexpr int64_t kNewNumber = 2000000003;
constexpr int64_t kTurn = 2000000004;
constexpr uint64_t kMaxFileSize = static_cast<uint64_t>(kBase);

static_assert(kFileStart + kFileLength < kOpen, "the open lock lies past the classic ranges");

// The cue of new journals (".zevjournals"): a workstation appends its announcement under
// kCueAppend (exclusive); one that reads the cue takes kCueLook (shared, never refused by a
// writer) first, because taking a lock makes a network client read the file afresh.
constexpr int64_t kCueAppend = kBase;
constexpr int64_t kCueLook = kBase + 1;

}  // namespace zev::rdd::lockoff

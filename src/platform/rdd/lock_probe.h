// Whether another process holds a lock of a file, asked without taking it (F_OFD_GETLK), and
// the open lock a process takes on a file it makes and holds. Below the file handles and the
// notes beside the journals (journal_names.h), which both ask it.
//
// The system may not answer (a network file system whose lock service is gone or full): then
// the lock counts as held, in every use. That errs to the side where no data is lost and no
// wait lasts for ever:
//   - before erasing (left copies, notes and temporary files of the journal): a file whose
//     holder cannot be told gone stays;
//   - a running save's journal (journal_scan.cpp): its lock taken as held, the save as running
//     and never rolled back; its rollback mark taken as held, the journal waited for as one
//     under another's rollback, which ends when the journal goes (the clerk is asked after
//     the bound, station_waits.h);
//   - the notes that name who holds a file's lock or runs a rollback (lock_holder.h,
//     rollback_holder.h): the note counts, its workstation is named in the wait and a circle
//     of saves through it is found, where one of them gives way (its save rolled back whole,
//     its clerk told) instead of all of them waiting until a clerk gives up.
#pragma once

#include <cstdint>
#include <string>

namespace zev::rdd {

// True when another open file description holds a lock of `fd`'s file that overlaps
// [off, off + len), or when the system cannot tell (see above).
bool lockHeldElsewhere(int fd, int64_t off, int64_t len);

// Takes the exclusive open lock (lock_offsets.h, kOpen) on a descriptor of a file this
// process makes and holds (a work copy in use, a note); false when another holds the file.
bool holdAsOpen(int fd);

// True when some process holds the file at `path` open (its open lock is held elsewhere, or
// cannot be told); used before erasing. A file that cannot be opened is held by nobody.
bool isFileHeld(const std::string& path);
// Erases the file at `path` unless some process holds it (as isFileHeld), under a lock of its
// own, so that a maker taking its hold at that moment keeps a file of its own (createTemp
// makes another). True when erased.
bool eraseIfNotHeld(const std::string& path);

}  // namespace zev::rdd

// Whether another process holds a lock of a file, asked without taking it (F_OFD_GETLK), and
// the open lock a process takes on a file it makes and holds. Below the file handles and the
// notes beside the journals (journal_names.h), which both ask it.
//
// The system may not answer (a network file system whose lock service is gone or full), or
// the file cannot be opened (another account's file this account may not read, no file
// descriptor left): then the lock counts as held, in every use. That errs to the side where no
// data is lost and no wait lasts for ever:
//   - before erasing (work copies, left copies, notes and temporary files of the journal): a
//     file whose holder cannot be told gone stays;
//   - a running save's journal (journal_scan.cpp): its lock taken as held, the save as running
//     and never rolled back; its rollback mark taken as held, the journal waited for as one
//     under another's rollback, which ends when the journal goes (the clerk is asked after
//     the bound, station_waits.h);
//   - the notes that name who holds a file's lock or runs a rollback (lock_holder.h,
//     rollback_holder.h): the note counts, its workstation is named in the wait and a circle
//     of saves through it is found, where one of them gives way (its save rolled back whole,
//     its clerk told) instead of all of them waiting until a clerk gives up.
// Only plain files are opened (never blocking: a FIFO under an engine name holds nothing up)
// and only plain files are erased; anything else under such a name is left alone, and the
// program is told of it once (tellNoPlainFile).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zev::rdd {

// True when another open file description holds a lock of `fd`'s file that overlaps
// [off, off + len), or when the system cannot tell (see above).
bool lockHeldElsewhere(int fd, int64_t off, int64_t len);

// One attempt at a lock (F_OFD_SETLK; F_UNLCK lets it go), repeated only when interrupted;
// false with errno set when refused (EAGAIN, EACCES) or failed.
bool ofdLock(int fd, short type, int64_t off, int64_t len);

// Takes the exclusive open lock (lock_offsets.h, kOpen) on a descriptor of a file this
// process makes and holds (a work copy in use, a note); false when another holds the file.
bool holdAsOpen(int fd);

// What can be told of a file's holder.
struct FileProbe {
    enum class Is {
        absent,   // no file of that name
        free,     // a plain file nobody holds open
        held,     // some process holds it open (its open lock)
        unknown,  // nothing can be told: counts as held
    };
    Is is = Is::absent;
    // With unknown: the error of the open or of the lock question (EACCES: a right is
    // missing, EMFILE: no descriptor left, ENOLCK: the system answers no lock question);
    // 0 when the name leads to something that is no plain file.
    int err = 0;
    bool erased = false;  // eraseUnheld: this call erased it
};

// A descriptor of the plain file at `path` opened with `flags`, never through a link and
// without waiting (a FIFO opened for reading waits for a writer); -1 with `probe` set to what
// can be told instead: absent, or unknown with the open's error (0: no plain file, which is
// told: tellNoPlainFile).
int openPlainFile(const std::string& path, int flags, FileProbe& probe);

// Who holds the file at `path` open, as far as can be told.
FileProbe probeFile(const std::string& path);
// True when some process holds the file at `path` open, or nothing can be told of it
// (probeFile says held or unknown); used before erasing. A missing file is held by nobody.
bool isFileHeld(const std::string& path);

// Erases the plain file at `path` unless some process holds it, under the file's own
// exclusive open lock: taken on the file opened, then the name is checked to still lead to
// that file, then it is unlinked. So two erasers never both erase, and one that opened a
// left file a moment before another workstation erased it and took the name for a copy of
// its own (made and held in one step: createTemp, linkAsExclusiveOpen) finds the name no
// longer leads to what it locked and erases nothing. `erased` tells whether this call erased
// it; `is` what it found: free (erased), absent, held (also: the name now leads to another
// file), or unknown (nothing erased).
FileProbe eraseUnheld(const std::string& path);
// eraseUnheld(path).erased.
bool eraseIfNotHeld(const std::string& path);

// A name of the engine's (a journal, its temporary file or backup, a note, a work copy) that
// leads to something that is no plain file (a FIFO, a directory, a link, a device): it is left
// alone, and the program hears of each such name once in this process, with the kind of file
// found (its st_mode), through the hook it installs (none: not told).
void tellNoPlainFile(const std::string& path, unsigned mode);
void setNoPlainFileHook(std::function<void(const std::string& path, unsigned mode)> hook);
// True when `path` names a plain file (no link followed); false when nothing is there, and
// when something else is, which is told (tellNoPlainFile).
bool isPlainFileOrTold(const std::string& path);

// Takes a work copy that marks a record as edited: `take` makes and holds it in one step
// (WorkArea::useNew; false when the name exists). One left by a workstation that died
// (nobody holds it) is erased under its own lock (eraseUnheld) and taken at once. True when
// taken; else `found` tells what holds it (held, or unknown: nothing can be told of it).
bool takeCopy(const std::function<bool()>& take, const std::string& path, FileProbe& found);

// True while the name `path` leads to the file open as `fd` (device and inode): a work copy
// whose name was taken away from it is no longer the copy that marks its record as edited.
bool nameLeadsTo(const std::string& path, int fd);

}  // namespace zev::rdd

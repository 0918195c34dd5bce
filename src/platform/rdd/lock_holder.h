// Who holds the lock of an index or memo file, or a table's append lock, inside a save. A
// save keeps such a lock to its end (journal.h, rules 3 and 20), and a lock names no owner
// that another machine could show. So while a save holds one, its workstation keeps a note
// in the file's directory that names it and the files whose locks it holds, held under its
// open lock: a workstation waiting for such a lock names the one it waits for. A note nobody
// holds names nobody (its writer is gone).
//
// While such a save waits for a lock of another file, its note names that file as well: two
// saves that each wait for a lock the other keeps (of different tables, taken in opposite
// orders) would wait for each other until a clerk gave up, so the one that finds the circle
// (the workstation named last of those in it gives way) leaves its wait and its save is
// rolled back, and the others go on.
//
// Note ".zevholds-<host>-<pid>.txt", made under a temporary name and renamed into place. Its
// lines: "ZEVHOLDS 1", the workstation ("<host> <pid>"), then the bare names of the files,
// then, while it waits, "<" and the bare name of the file it waits for.
// Not synced: it says nothing once its writer is gone. Read as untrusted input.
#pragma once

#include <string>

namespace zev::rdd {

class FileHandle;

// The file's own lock (index, memo, a table's append lock) has just been taken inside a save
// whose journal is on disk (journal::durableSaveActive: it keeps the lock to its end; a lock
// held only for a moment is not noted): it is noted. A note that cannot be written is no
// error: the others then wait without knowing whom for.
void noteFileLockHeld(const FileHandle& f);
// The file's own lock was let go inside the save (taken for a read, or for a change of a
// file the save does not keep it for): the note stops naming the file.
void forgetFileLockHeld(const FileHandle& f);
// The save has ended and let its locks go: its note goes.
void forgetFileLocksHeld();

// Inside a save that holds noted locks: it waits for the lock of `f` (nullptr: no more).
void noteWaitingFor(const FileHandle* f);
// True when the save's wait for the lock of the file at `filePath` closes a circle of saves
// that each wait for a lock the next one keeps, and this workstation is the one to give way.
bool waitGivesWay(const std::string& filePath);

// The workstation whose held note names the file at `filePath`; false when none does.
bool fileLockHolder(const std::string& filePath, std::string& host, long& pid);

// The notes in `dir` nobody holds (left by workstations that died in a save) removed, and
// their temporary files: plain files under a note's exact name only (journal_names.h).
void removeLeftLockNotes(const std::string& dir);

}  // namespace zev::rdd

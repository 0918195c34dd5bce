// Who holds the lock of an index or memo file, or a table's append lock, inside a save. A
// save keeps such a lock to its end (journal.h, rules 3 and 13), and a lock names no owner
// that another machine could show. So while a save holds one, its workstation keeps a note
// in the file's directory that names it and the files whose locks it holds, held under its
// open lock: a workstation waiting for such a lock names the one it waits for. A note nobody
// holds names nobody (its writer is gone).
//
// Note ".zevholds-<host>-<pid>.txt", made under a temporary name and renamed into place. Its
// lines: "ZEVHOLDS 1", the workstation ("<host> <pid>"), then the bare names of the files.
// Not synced: it says nothing once its writer is gone. Read as untrusted input.
#pragma once

#include <string>

namespace zev::rdd {

class FileHandle;

// The file's own lock (index, memo, a table's append lock) has just been taken: inside a
// save it is noted. A note
// that cannot be written is no error: the others then wait without knowing whom for.
void noteFileLockHeld(const FileHandle& f);
// The file's own lock was let go inside the save (taken for a read, or for a change of a
// file the save does not keep it for): the note stops naming the file.
void forgetFileLockHeld(const FileHandle& f);
// The save has ended and let its locks go: its note goes.
void forgetFileLocksHeld();

// The workstation whose held note names the file at `filePath`; false when none does.
bool fileLockHolder(const std::string& filePath, std::string& host, long& pid);

// The notes in `dir` nobody holds (left by workstations that died in a save) removed, and
// their temporary files.
void removeLeftLockNotes(const std::string& dir);

}  // namespace zev::rdd

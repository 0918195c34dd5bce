// Who rolls back the journal of a workstation that is gone. The rollback's mark is a lock
// (the byte after the journal's lock, journal.h), and a lock names no owner that another
// machine could show (an open-file-description lock reports no process at all). So while
// it rolls back, the workstation also keeps a note beside the journal that names it, held
// under its open lock: the workstations waiting for the rollback name the one they wait for,
// not the one that died. A note nobody holds is left by a workstation that died in a
// rollback: it names nobody.
//
// Note ".zevrollback-<host>-<pid>-<n>.txt" for the journal ".zevjournal-<host>-<pid>-<n>.jnl"
// (the interrupted workstation's name), made under a temporary name and renamed into place.
// Its lines: "ZEVROLLBACK 1", the rolling-back workstation ("<host> <pid>"). Not synced: it
// says nothing once its writer is gone. Read as untrusted input.
#pragma once

#include <string>

namespace zev::rdd {

// Notes this process as the one rolling back the journal at `journalPath` (it holds the
// rollback mark); the note goes with the object. A note that cannot be written is no error:
// the others then wait without knowing whom for.
class RollbackHolder {
public:
    explicit RollbackHolder(const std::string& journalPath);
    ~RollbackHolder();
    RollbackHolder(const RollbackHolder&) = delete;
    RollbackHolder& operator=(const RollbackHolder&) = delete;

private:
    std::string path_;
    int fd_ = -1;
};

// The workstation that rolls back the journal at `journalPath` now, from its held note;
// false when no held, sound note names one.
bool rollbackHolder(const std::string& journalPath, std::string& host, long& pid);

// The workstation that rolls back now a journal that names the file at `filePath` (journals
// and notes lie in the file's directory); false when none does or none can be told.
bool rollbackHolderOf(const std::string& filePath, std::string& host, long& pid);

// The notes in `dir` nobody holds and whose journal is gone (left by a workstation that died
// just after its rollback) removed, and temporary files of notes whose writer died: plain
// files under a note's exact name only (journal_names.h).
void removeLeftHolderNotes(const std::string& dir);

}  // namespace zev::rdd

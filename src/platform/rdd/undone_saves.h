// Saves of a workstation that another workstation undid. A workstation that dies inside a
// save leaves its journal; whoever meets it first rolls it back (journal.h). When that is not
// the interrupted workstation's own next start, the one that undid it leaves a record in the
// working directory, so that the interrupted workstation's next start tells its clerk that the
// save has to be made again.
//
// Record ".zevundone-<host>-<pid>-<n>.txt", named as the journal it stands for
// (".zevjournal-<host>-<pid>-<n>.jnl": the interrupted workstation's host and process), made
// whole under a temporary name (held while it is written) and linked into place. Its lines,
// code page 850: "ZEVUNDONE 1", the save's description, the undoing workstation ("<host>
// <pid>"), the time it was undone (seconds since 1970). A record is untrusted input when
// read: a regular file of at most kMaxUndoneRecordBytes, every line checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zev::rdd {

struct UndoneSave {
    std::string description;  // the save's ("Rechnung zu Auftrag 1042")
    std::string undoneByHost;
    long undoneByPid = 0;
    int64_t when = 0;  // seconds since 1970
};

constexpr size_t kMaxUndoneRecordBytes = 1024;
constexpr size_t kMaxUndoneDescription = 200;
// The records a start takes at once; more wait for the next start.
constexpr size_t kMaxUndoneRecords = 50;

// After the rollback of the journal `journalPath` of a workstation that is gone: its record
// beside it. False when it could not be written (the save is undone all the same).
bool recordUndoneSave(const std::string& journalPath, const std::string& description);

// The records left in `dir` for this machine's workstation, oldest first; each record taken
// is removed (one that fails its checks too, unread). Temporary files of records whose
// writer died are removed as well. Only plain files under a record's exact name are taken
// (journal_names.h).
std::vector<UndoneSave> takeUndoneSaves(const std::string& dir);

// The record's name for a journal's name (a path may stand before it); "" when the name is
// not a journal's.
std::string undoneRecordName(const std::string& journalName);

}  // namespace zev::rdd

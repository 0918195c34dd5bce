// The names of a save's journal and of the files beside it in the shared directory (its
// backups, the cue, the notes, a damaged journal kept aside), and a note read back. Every
// such name is made and parsed here only (from the stems in platform/base/journal_file_names.h,
// which the file rule sees): names found in the directory are untrusted input.
//
// Journal ".zevjournal-<host>-<pid>-<n>.jnl": the workstation whose save it is (its host with
// every character but letters and digits made '_', so it has no '-'), its process and the
// save's number (or "mem"). A name is taken for one of these only in the exact form made here
// (a temporary file's unique end: six letters or digits): the clean-ups leave alone whatever
// else starts with one of the prefixes. The old file of one its save replaced by a rename: "<journal>-<n>.bak", while
// it is copied "<journal>-<n>.bak.part". A note about that save is named after it,
// "<prefix><host>-<pid>-<n>.txt" (".zevundone-": undone_saves.h, ".zevrollback-":
// rollback_holder.h); a note about a workstation, "<prefix><host>-<pid>.txt" (".zevholds-":
// lock_holder.h); a note's lines name workstations as "<host> <pid>". Notes and records are
// made as "." + their name + ".XXXXXX" and renamed or linked into place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/journal_file_names.h"

namespace zev::rdd {

namespace jname {
using journal_files::kJournalPrefix;
inline constexpr const char* kJournalSuffix = ".jnl";
inline constexpr const char* kNoteSuffix = ".txt";
// A journal is made under a temporary name, ".zevjournal-<host>-<pid>.new.XXXXXX".
inline constexpr const char* kTempMark = ".new";
// The cue of new journals (journal_cue.cpp).
using journal_files::kCueName;
// The notes' prefixes.
inline constexpr const char* kUndonePrefix = ".zevundone-";
inline constexpr const char* kRollbackPrefix = ".zevrollback-";
inline constexpr const char* kHoldsPrefix = ".zevholds-";
}  // namespace jname

// ".zevjournal-<host>-<pid>-<n>.jnl" (`n`: the save's number, or a word such as "mem").
std::string journalName(const std::string& host, long pid, const std::string& n);

// What FileHandle::createTemp makes a journal's temporary name of (in a directory `dir`).
std::string journalTempStem(const std::string& dir, const std::string& host, long pid);
// True when `name` (bare) is a journal's temporary name, ".zevjournal-<host>-<pid>.new.XXXXXX".
bool isJournalTempName(const std::string& name);

// True when a journal file name ("x/.zevjournal-<host>-<pid>-<n>.jnl": a path may stand before it).
bool isJournalName(const std::string& fileName);

// The workstation of a journal file name (a path may stand before it); false when the name
// is not one.
bool journalStation(const std::string& journalName, std::string& host, long& pid);

// "<journalPath>-<n>.bak": the old file of the n-th file its save replaced by a rename.
std::string backupName(const std::string& journalPath, size_t n);
// A backup while it is copied (where the file system makes no hard link).
std::string backupPartName(const std::string& backupPath);
// True when `name` (bare) is one of the journal `journalName`'s backups (bare, as
// backupName makes them); `n` then holds its number.
bool isBackupOf(const std::string& name, const std::string& journalName, size_t* n = nullptr);
// The bare name of the journal a backup or a backup's part (`name`, bare) belongs to; "" when
// `name` is neither.
std::string backupJournalName(const std::string& name);

// The name (bare) a damaged journal `journalName` is kept aside under, its `attempt`-th
// choice (1, 2, ...: never over an older one): "zevjournal-defekt-<host>-<pid>-<n>.jnl".
std::string keptAsideName(const std::string& journalName, int attempt);

// The note named `prefix` after a workstation: "<prefix><host>-<pid>.txt".
std::string stationNoteName(const std::string& prefix, const std::string& host, long pid);
// True when `name` (bare) is such a note of `prefix`.
bool isStationNoteName(const std::string& name, const std::string& prefix);
// The name of the note or record whose temporary file `name` (bare) is (made as "." + its
// name + ".XXXXXX"); "" when `name` is no temporary file's. The caller parses what it gets.
std::string noteOfTempName(const std::string& name);

// The note named `prefix` after the journal (bare name, its directory dropped); "" when
// `journalName` is not a journal's.
std::string journalNoteName(const std::string& journalName, const std::string& prefix);

// The same note's path: in the directory of `journalPath`.
std::string journalNotePath(const std::string& journalPath, const std::string& prefix);

// The bare name of the journal a note stands for; "" when `noteName` (a bare name) is no
// note of that prefix.
std::string noteJournalName(const std::string& noteName, const std::string& prefix);

// This machine's host name as the names and notes carry it: every character but letters and
// digits made '_' ("host" when the system names none).
std::string hostName();
// This workstation as a note names it: "<host> <pid>".
std::string workstation();
// A workstation as a note names it: "<host> <pid>" (host of letters, digits and '_').
bool parseWorkstation(const std::string& line, std::string& host, long& pid);

// Reads a note: a regular file (no link followed, no blocking open) of 1 to `maxBytes` bytes.
// With `held`: whether some process holds the file open (its open lock; also when that cannot
// be told: lock_probe.h).
bool readNote(const std::string& path, size_t maxBytes, std::string& text, bool* held = nullptr);

// A held note's lines, when it is held, its first line is `head` and its second names a
// workstation (`host`, `pid`); false otherwise.
bool readHeldNote(const std::string& path, size_t maxBytes, const std::string& head, std::vector<std::string>& lines,
                  std::string& host, long& pid);

// Makes the note `path` with `text` (may be empty): under a temporary name beside it, held
// under its open lock before it has its name, so no reader finds it there unheld; it replaces
// a note of that name. The note's descriptor, or -1 when it cannot be made.
int makeHeldNote(const std::string& path, const std::string& text);

}  // namespace zev::rdd

// The names of a save's journal and of the notes beside it in the shared directory, and a
// note read back. Every name is made and parsed here only: names found in the directory are
// untrusted input.
//
// Journal ".zevjournal-<host>-<pid>-<n>.jnl": the workstation whose save it is (its host with
// every character but letters and digits made '_', so it has no '-'), its process and the
// save's number. A note about that save is named after it, "<prefix><host>-<pid>-<n>.txt"
// (".zevundone-": undone_saves.h, ".zevrollback-": rollback_holder.h); its lines name
// workstations as "<host> <pid>".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zev::rdd {

namespace jname {
inline constexpr const char* kJournalPrefix = ".zevjournal-";
inline constexpr const char* kJournalSuffix = ".jnl";
inline constexpr const char* kNoteSuffix = ".txt";
// A journal is made under a temporary name, ".zevjournal-<host>-<pid>.new.XXXXXX".
inline constexpr const char* kTempMark = ".new";
}  // namespace jname

// ".zevjournal-<host>-<pid>-<n>.jnl" (`n`: the save's number, or a word such as "mem").
std::string journalName(const std::string& host, long pid, const std::string& n);

// What FileHandle::createTemp makes a journal's temporary name of (in a directory `dir`).
std::string journalTempStem(const std::string& dir, const std::string& host, long pid);
// True when `name` (bare) is a journal's temporary name.
bool isJournalTempName(const std::string& name);

// True when a journal file name ("x/.zevjournal-...jnl": a path may stand before it).
bool isJournalName(const std::string& fileName);

// The workstation of a journal file name (a path may stand before it); false when the name
// is not one.
bool journalStation(const std::string& journalName, std::string& host, long& pid);

// The note named `prefix` after the journal (bare name, its directory dropped); "" when
// `journalName` is not a journal's.
std::string journalNoteName(const std::string& journalName, const std::string& prefix);

// The same note's path: in the directory of `journalPath`.
std::string journalNotePath(const std::string& journalPath, const std::string& prefix);

// The bare name of the journal a note stands for; "" when `noteName` (a bare name) is no
// note of that prefix.
std::string noteJournalName(const std::string& noteName, const std::string& prefix);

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

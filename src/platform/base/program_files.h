// Names of the program's own files in the working directory: its tables, memos and indexes
// and the rollback journals with their backups. No text output (MemoWrit, a print file)
// may write over one of them.
//
// One rule for every routine a stored program can call that creates, erases or writes a
// file (fileRefusal): what the program and the other workstations rely on stays untouched.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zev {

// A table, memo or index file: ".dbf", ".dbt" or ".ntx" (any case).
bool isTableFileName(std::string_view name);
// A rollback journal (".zevjournal-<host>-<pid>-<n>.jnl"), one of its backups
// ("<journal>-<n>.bak"), one being made, a damaged one kept aside ("zevjournal-defekt-...")
// or the file that tells the workstations of new journals (".zevjournals").
bool isJournalFileName(std::string_view name);
// Either of them; `name` is a base name (no directory part).
bool isProgramFileName(std::string_view name);
// The file `path` names (its own name, not that of a link's target) is one of the program's
// own: a journal by its name, a memo or index file by its extension, and a ".dbf" file when
// it holds a table's header (the help texts are plain text files of that extension).
bool isProgramFile(const std::string& path);

// A byte below 0x20 or 0x7F: no file name of the program holds one (a NUL would cut the name
// where the system reads it, a line end would stay in it).
bool hasControlCharacter(std::string_view name);

// What a stored program does to a file.
enum class FileUse {
    create,  // makes or replaces a table, memo, index or copy of a table
    write,   // writes text into it (MemoWrit, a print file)
    erase,
};

// The files the application opens at start and relies on for the whole run (its main tables
// with their index and memo files, its error log): base names, any case, in the working
// directory of the call. The application registers them when it starts; a later call
// replaces the list.
void protectFiles(std::vector<std::string> names);

// The table engine's test whether some process holds a file open with its open lock (every
// table and memo open takes it); installed with the engine.
void setOpenLockProbe(std::function<bool(const std::string&)> probe);

// True when some process holds the file open: this one through any descriptor, or any one
// through the engine's open lock. A missing file is held by no one.
bool fileHeldOpen(const std::string& path);

// Why a stored program may not `use` the file `path` (in the working directory; `path` as
// the routine will open it), in a sentence for the user; empty when it may. Refused: a name
// with a control character or none at all; the journals, their backups and their cue file;
// the files registered with protectFiles; a link (never followed) or anything but a regular
// file or a directory (which no routine can write over anyway); a file with more than one name (written into, it would change the other too, unless
// it is erased); a file some process holds open; and for text, a table, memo or index file.
std::string fileRefusal(const std::string& path, FileUse use);

}  // namespace zev

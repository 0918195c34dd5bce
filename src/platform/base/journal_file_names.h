// The stems of the names the table engine gives its rollback journals and the files beside
// them in the working directory. The engine makes and parses every such name from these
// (platform/rdd/journal_names.h); they stand here, below it, for the file rule
// (program_files.h), which keeps every one of those files from a stored program's hands.
#pragma once

namespace zev::journal_files {

// A journal ".zevjournal-<host>-<pid>-<n>.jnl", the temporary file it is made as, and the
// backups of the files its save replaced ("<journal>-<n>.bak").
inline constexpr const char* kJournalPrefix = ".zevjournal-";
// The cue that announces new journals to the other workstations.
inline constexpr const char* kCueName = ".zevjournals";
// A damaged journal kept aside, with its backups: "zevjournal-defekt-<host>-<pid>-<n>.jnl".
inline constexpr const char* kKeptAsidePrefix = "zevjournal-defekt-";

}  // namespace zev::journal_files

// Names of the program's own files in the working directory: its tables, memos and indexes
// and the rollback journals with their backups. No text output (MemoWrit, a print file)
// may write over one of them.
#pragma once

#include <string_view>

namespace zev {

// A table, memo or index file: ".dbf", ".dbt" or ".ntx" (any case).
bool isTableFileName(std::string_view name);
// A rollback journal (".zevjournal-<host>-<pid>-<n>.jnl"), one of its backups
// ("<journal>-<n>.bak") or a damaged one kept aside ("zevjournal-defekt-...").
bool isJournalFileName(std::string_view name);
// Either of them; `name` is a base name (no directory part).
bool isProgramFileName(std::string_view name);
// The file `path` names (its own name, not that of a link's target) is one of the program's
// own: a journal by its name, a memo or index file by its extension, and a ".dbf" file when
// it holds a table's header (the help texts are plain text files of that extension).
bool isProgramFile(const std::string& path);

}  // namespace zev

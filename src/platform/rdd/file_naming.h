// Giving a new file its name without replacing another, also on file systems without hard
// links (FAT, exFAT, FUSE and SMB shares that have none).
#pragma once

#include <string>

namespace zev::rdd {

// Gives the file `from` the name `to` and drops the name `from`, unless `to` exists: by a
// hard link, or where the file system has none, by a rename that replaces nothing
// (RENAME_NOREPLACE). Either way the file appears under `to` whole and as the same file (its
// locks and open descriptors stay with it), never over another. 0 when done; EEXIST when
// `to` exists (nothing done); ENOTSUP when the file system offers neither way; else the
// error that stopped it.
int nameWithoutReplacing(const std::string& from, const std::string& to);

// True when link() failed with `err` because the file system makes no hard links.
bool noHardLinks(int err);

// False when files in `dir` can be named neither way: no save can be all or nothing there
// (a journal gets its name so, and so does a table made for one workstation only). Tried
// with a file of its own, removed again.
bool namesWithoutReplacing(const std::string& dir);

}  // namespace zev::rdd

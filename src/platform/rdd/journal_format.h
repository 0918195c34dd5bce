// The rollback journal's file: its format (journal_entries.h) read and checked (journal_checks.h)
// before anything of it is applied, its images applied, and a damaged one kept aside.
//
// An entry whose checksum fails, or that the file's end cuts short, with no sound entry
// after it, is the torn tail of a journal being written when its process died: the ranges
// it covers were not overwritten yet, and the entries before it are the journal. A sound
// entry after a bad one is damage: such a journal is applied not at all.
#pragma once

#include <string>

#include "platform/rdd/journal_entries.h"

namespace zev::rdd {

class FileHandle;

namespace jformat {

// Reads and checks the journal file `f` lying in the directory `dir` (absolute), entry by
// entry; the before-images stay in the file (copyImage). Never throws for what the file
// holds; a read error of the journal itself is thrown.
Parsed parse(const FileHandle& f, const std::string& dir);
// Writes a before-image entry's bytes back at its offset in `to`, in pieces.
void copyImage(const Parsed& p, const Parsed::Entry& e, FileHandle& to);

// Opens `name` (a bare name) in `dir` for writing without following a link; a missing file
// gives a closed handle. A link, a directory or anything but a regular file, a file with a
// second name, or one swapped while it was opened is an error.
FileHandle openNamedFile(const std::string& dir, const std::string& name);

// Moves a damaged journal (and its backups) aside under a name no start takes for a journal
// ("zevjournal-defekt-<host>-<pid>-<n>.jnl" in the same directory) and returns the new name.
std::string keepAside(const std::string& journalPath);

}  // namespace jformat
}  // namespace zev::rdd

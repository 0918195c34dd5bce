// What a journal found in the directory may do, checked before anything of it is applied
// (journal_format.h, parse).
//
// A journal found in the directory is untrusted input (any program, or a damaged disk, may
// have put it there). It is read entry by entry and applied only when every entry passes:
//   - it names a table, memo or index file of the journal's own directory by its bare name
//     (no directory part, no "..", no link followed when it is opened);
//   - its offsets and lengths lie within bounds: a size never grows a file past what the
//     journal's before-images of it cover;
//   - a rename entry names such a file, and a replaced file's old file is one of this
//     journal's own backups ("<journal>-<n>.bak");
//   - a file made by a rename is one the save made, which the rollback removes: no entry
//     before it names the file (it was not there before the save), and the file, as the
//     journal's later entries put it back, carries the mark the entry recorded;
//   - no file it writes or renames back has a second name (a hard link would carry the
//     writes outside), but for a table and its backup that are still one file (the rename
//     was never made);
//   - a table it puts back keeps a sound header that agrees with the file's size: a journal
//     never cuts a table below its header or leaves a header the table cannot be opened with;
//   - a memo or index file it cuts keeps its header: an index whole pages and its root page, a
//     memo file every block below its next free block (its size need not lie on a block, as a
//     memo's last block is written only as far as its text);
//   - a file it writes, cuts or takes away (the file a rename of the save put under a name)
//     is a table, memo or index of the engine's by what it holds (a table's header now, an
//     index's header page now, a memo's next free block now or as the journal puts it back),
//     never a file of another kind under such a name (the help texts are plain text under a
//     table's name).
#pragma once

#include <cstdint>
#include <string>

#include "platform/rdd/journal_entries.h"

namespace zev::rdd::jformat {

// What is wrong with a sound entry `e` of the journal at `journalPath`, or nothing.
std::string entryProblem(const Parsed::Entry& e, const std::string& journalPath);

// What is wrong with the files the entries of `p` (read from `r`, the journal lying in `dir`,
// with its `nonce`) name, as they are now and as the rollback would leave them, or nothing.
std::string filesProblem(const Parsed& p, const std::string& dir, WindowReader& r, uint64_t nonce);

}  // namespace zev::rdd::jformat

// The rollback journal's file format: its header and entries, written and read back.
//
// Journal file ".zevjournal-<host>-<pid>-<n>.jnl" in the working directory:
//   header  "ZEVJRNL1", u32 version, u64 nonce, u64 created (ns), u16+description,
//           u16+workstation, u32 CRC-32 of the header
//   entries u8 kind (1 = size of a file at its first touch, 2 = before-image, 3 = file made
//           by a rename: offset = the made file's mark (madeFileMark), 4 = file replaced by a
//           rename: bytes = the name of its old file), u16+file name relative to the
//           journal's directory, u64 offset (size), u32 length, bytes, u32 CRC-32 of the
//           nonce and the entry
// A journal whose head is blank belongs to a save that was committed and undoes nothing.
// All integers little-endian.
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
//   - a file it cuts is a table, memo or index of the engine's by what it holds (a table's
//     header, a memo's or an index's header as the cut leaves it), never a file of another
//     kind under such a name (the help texts are plain text under a table's name).
// An entry whose checksum fails, or that the file's end cuts short, with no sound entry
// after it, is the torn tail of a journal being written when its process died: the ranges
// it covers were not overwritten yet, and the entries before it are the journal. A sound
// entry after a bad one is damage: such a journal is applied not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zev::rdd {

class FileHandle;

namespace jformat {

inline constexpr char kMagic[8] = {'Z', 'E', 'V', 'J', 'R', 'N', 'L', '1'};
inline constexpr uint32_t kVersion = 1;

inline constexpr uint8_t kSizeEntry = 1;
inline constexpr uint8_t kImageEntry = 2;
inline constexpr uint8_t kCreatedEntry = 3;   // a file the save made by a rename
inline constexpr uint8_t kReplacedEntry = 4;  // a file the save renamed another over; bytes: its backup

inline bool renameKind(uint8_t kind) { return kind == kCreatedEntry || kind == kReplacedEntry; }

// No file a journal names is larger than this (a table of 4 billion records of 1,000 bytes).
inline constexpr uint64_t kMaxFileSize = uint64_t(1) << 42;

// CRC-32 (zlib's) of `n` bytes, continuing from `crc` (0 to start).
uint32_t crc32(uint32_t crc, const void* data, size_t n);

// Appends `v` as `bytes` little-endian bytes.
void putLe(std::string& s, uint64_t v, int bytes);

// The journal's header with its checksum.
std::string encodeHeader(uint64_t nonce, uint64_t created, const std::string& description,
                         const std::string& workstation);
// One entry with its checksum (seeded with the journal's nonce).
std::string encodeEntry(uint64_t nonce, uint8_t kind, const std::string& name, uint64_t off,
                        const std::string& bytes);

// What a journal read back calls for.
enum class Verdict {
    apply,      // sound (up to a torn tail): put its entries back
    committed,  // blank head or empty file: the save stands or never began; remove it
    damaged,    // fails a check: apply nothing, keep it aside (keepAside), tell the clerk
};

// A journal as read back.
struct Parsed {
    Verdict verdict = Verdict::apply;
    std::string description;
    uint64_t created = 0;
    std::string problem;  // damaged: what failed, for the error log
    struct Entry {
        uint8_t kind = 0;
        std::string name;
        uint64_t off = 0;
        uint64_t length = 0;  // of the bytes
        std::string bytes;    // read from memory; from a file: the backup name of a replacement only
        uint64_t at = 0;      // from a file: where the bytes lie in it
    };
    std::vector<Entry> entries;
    // The journal file the entries' bytes are read from (none: they are in `bytes`).
    std::shared_ptr<FileHandle> source;
};

// Reads and checks the journal file `f` lying in the directory `dir` (absolute), entry by
// entry; the before-images stay in the file (copyImage). Never throws for what the file
// holds; a read error of the journal itself is thrown.
Parsed parse(const FileHandle& f, const std::string& dir);
// The entries in `s` (a journal this process wrote, kept in memory) from `pos` on, up to
// the first torn one.
std::vector<Parsed::Entry> parseEntries(const std::string& s, size_t pos, uint64_t nonce);

// Writes a before-image entry's bytes back at its offset in `to`, in pieces.
void copyImage(const Parsed& p, const Parsed::Entry& e, FileHandle& to);

// What a journal records of a file its save makes by a rename, so that a rollback removes
// only that file: the CRC-32 (seeded with the journal's nonce) of its first bytes, up to
// kMarkedBytes, beside its size (the low 32 bits of each).
inline constexpr uint64_t kMarkedBytes = 65536;
uint64_t madeFileMark(uint64_t nonce, uint64_t size, const std::string& firstBytes);
// The same of the file `f` as it is on disk.
uint64_t madeFileMark(uint64_t nonce, const FileHandle& f);

// True when `name` is the bare name of a table, memo or index file (what a journal may name).
bool isDataFileName(const std::string& name);

// Opens `name` (a bare name) in `dir` for writing without following a link; a missing file
// gives a closed handle. A link, a directory or anything but a regular file, a file with a
// second name, or one swapped while it was opened is an error.
FileHandle openNamedFile(const std::string& dir, const std::string& name);

// Moves a damaged journal (and its backups) aside under a name no start takes for a journal
// ("zevjournal-defekt-<host>-<pid>-<n>.jnl" in the same directory) and returns the new name.
std::string keepAside(const std::string& journalPath);

}  // namespace jformat
}  // namespace zev::rdd

// The rollback journal's file format: its header and entries, written and read.
//
// Journal file ".zevjournal-<host>-<pid>-<n>.jnl" in the working directory:
//   header  "ZEVJRNL1", u32 version, u64 nonce, u64 created (ns), u16+description,
//           u16+workstation, u32 CRC-32 of the header
//   entries u8 kind (1 = size of a file at its first touch, 2 = before-image, 3 = file made
//           by a rename, 4 = file replaced by a rename: bytes = the name of its old file),
//           u16+file name relative to the journal's directory, u64 offset (size), u32 length,
//           bytes, u32 CRC-32 of the nonce and the entry
// An entry whose checksum fails ends the journal: it was being written when the process died,
// so the range it covers was not overwritten yet. A journal whose head is blank belongs to a
// save that was committed and undoes nothing. All integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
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

// CRC-32 (as zlib computes it) of `n` bytes, continuing from `crc` (0 to start).
uint32_t crc32(uint32_t crc, const void* data, size_t n);

// Appends `v` as `bytes` little-endian bytes.
void putLe(std::string& s, uint64_t v, int bytes);

// Reads little-endian integers and strings from a byte buffer; every read checks the bounds.
struct Reader {
    const std::string& s;
    size_t pos = 0;
    bool ok = true;
    uint64_t num(int bytes);
    std::string bytes(size_t n);
};

// The journal's header with its checksum.
std::string encodeHeader(uint64_t nonce, uint64_t created, const std::string& description,
                         const std::string& workstation);
// One entry with its checksum (seeded with the journal's nonce).
std::string encodeEntry(uint64_t nonce, uint8_t kind, const std::string& name, uint64_t off,
                        const std::string& bytes);

// A journal as read back.
struct Parsed {
    bool headerOk = false;
    std::string description;
    uint64_t created = 0;
    struct Entry {
        uint8_t kind;
        std::string name;
        uint64_t off;
        std::string bytes;
    };
    std::vector<Entry> entries;
};

// Reads the journal file: its header and its entries up to the first torn one.
Parsed parse(const FileHandle& f);
// The entries in `s` from `pos` on, up to the first torn one.
std::vector<Parsed::Entry> parseEntries(const std::string& s, size_t pos, uint64_t nonce);

}  // namespace jformat
}  // namespace zev::rdd

// The rollback journal's file format: its header and entries, written, and read back as a
// save wrote them (what they may do is checked in journal_checks.h).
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

// No bare name in a journal is longer.
inline constexpr size_t kMaxName = 255;

// The `bytes` little-endian bytes at p.
inline uint64_t getLe(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

// Reads a journal file through a window, so the many small reads of the entries' heads cost
// few calls.
class WindowReader {
public:
    static constexpr size_t kChunk = 256 * 1024;
    explicit WindowReader(const FileHandle& f);
    uint64_t size() const { return size_; }
    // The n bytes at off, or nullptr when the file ends before them (n <= kChunk).
    const char* at(uint64_t off, size_t n);
    // CRC-32 of [off, off + n), continuing from crc; the file holds these bytes.
    uint32_t crc(uint32_t c, uint64_t off, uint64_t n);

private:
    const FileHandle& f_;
    uint64_t size_;
    std::string buf_;
    uint64_t bufAt_ = 0;
};

// The entries in `s` (a journal this process wrote, kept in memory) from `pos` on, up to
// the first torn one.
std::vector<Parsed::Entry> parseEntries(const std::string& s, size_t pos, uint64_t nonce);

// What a journal records of a file its save makes by a rename, so that a rollback removes
// only that file: the CRC-32 (seeded with the journal's nonce) of its first bytes, up to
// kMarkedBytes, beside its size (the low 32 bits of each).
inline constexpr uint64_t kMarkedBytes = 65536;
uint64_t madeFileMark(uint64_t nonce, uint64_t size, const std::string& firstBytes);
// The same of the file `f` as it is on disk.
uint64_t madeFileMark(uint64_t nonce, const FileHandle& f);

// True when `name` is the bare name of a table, memo or index file (what a journal may name).
bool isDataFileName(const std::string& name);

// The path of the file an entry names: its name in the journal's directory `dir` (an absolute
// name as it stands).
std::string pathInDir(const std::string& dir, const std::string& name);

}  // namespace jformat
}  // namespace zev::rdd

// The layout of a DBT memo file of level-III tables: 512-byte blocks; block 0 holds the next
// free block (u32, little-endian, at 0); a memo runs from its first block to the first 0x1A
// (written as 0x1A 0x1A). For the memo file (memo_file.h) and for the journal's checks of what
// a rollback leaves of one (journal_format.h).
#pragma once

#include <cstdint>

namespace zev::rdd::memolayout {

inline constexpr uint32_t kBlock = 512;
// How far the next-free pointer may lie beyond the file's end (a writer that padded or
// reserved blocks); anything further is damage.
inline constexpr uint64_t kSlackBlocks = 64;
// The blocks a file of `size` bytes reaches into (the header block included).
constexpr uint64_t endBlock(uint64_t size) { return (size + kBlock - 1) / kBlock; }

}  // namespace zev::rdd::memolayout

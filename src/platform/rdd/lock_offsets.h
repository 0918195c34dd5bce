// Byte-range lock offsets of the classic scheme shared by every program that uses these
// files: locks lie far beyond the data, so they never block reading.
#pragma once

#include <cstdint>

namespace zev::rdd::lockoff {

constexpr int64_t kBase = 1000000000;          // header / append lock of a table, index lock
constexpr int64_t kFileStart = kBase + 1;      // file lock: every record byte
constexpr int64_t kFileLength = 1000000000;
constexpr int64_t record(uint32_t recno) { return kBase + recno; }

// The cue of new journals (".zevjournals"): a workstation appends its announcement under
// kCueAppend (exclusive); one that reads the cue takes kCueLook (shared, never refused by a
// writer) first, because taking a lock makes a network client read the file afresh.
constexpr int64_t kCueAppend = kBase;
constexpr int64_t kCueLook = kBase + 1;

}  // namespace zev::rdd::lockoff

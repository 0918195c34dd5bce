// Byte-range lock offsets of the classic scheme shared by every program that uses these
// files: locks lie far beyond the data, so they never block reading.
#pragma once

#include <cstdint>

namespace zev::rdd::lockoff {

constexpr int64_t kBase = 1000000000;          // header / append lock of a table, index lock
constexpr int64_t kFileStart = kBase + 1;      // file lock: every record byte
constexpr int64_t kFileLength = 1000000000;
constexpr int64_t record(uint32_t recno) { return kBase + recno; }

}  // namespace zev::rdd::lockoff

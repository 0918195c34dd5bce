// Copies out of a file mapping that another program may shorten at any moment: a read past
// the file's new end raises SIGBUS, which here ends the copy with false instead of the process.
#pragma once

#include <cstddef>

namespace zev::rdd {

// Copies n bytes from `src` (inside a shared file mapping) to `dst`; false when the mapped
// file no longer reaches that far.
bool copyFromMapping(void* dst, const void* src, size_t n);

}  // namespace zev::rdd

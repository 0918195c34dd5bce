// Writes a new file front to back (the packed table), through the page cache while that is
// quick, and past it (O_DIRECT) once copying into the cache turns slow: on a machine that
// hands freed memory back to its host, each fresh page of the cache costs a fault there, and
// a large file written through the cache then takes several times the disk's own time. Past
// the cache the data goes from the writer's own buffer to the disk, and the sync has little
// left to do. Whole aligned blocks go direct; what does not fill one (the start up to the
// first block boundary, the end) goes through the cache. Where the file system takes no
// direct writes, everything goes through the cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rdd/build_memory.h"
#include "platform/rdd/file_handle.h"

namespace zev::rdd {

class DirectAppend {
public:
    // `direct`: past the cache from the first write on (else once the cache turns slow).
    explicit DirectAppend(FileHandle& file, bool direct = false);
    DirectAppend(const DirectAppend&) = delete;
    DirectAppend& operator=(const DirectAppend&) = delete;

    // Writes n bytes at `off`; each write starts where the one before ended (or anywhere
    // after finish()).
    void write(uint64_t off, const char* data, size_t n);
    // Writes what is still held back (less than one block).
    void finish();
    bool direct() const { return direct_.isOpen(); }
    // For tests: every new file goes past the cache from its first write on (where the file
    // system takes direct writes), however quick the cache is.
    static void setAlwaysDirect(bool on);
    // Whether a copy of `bytes` into the cache that took `seconds` shows the cache slow (the
    // host supplying fresh pages); too small a copy tells nothing.
    static bool cacheTurnedSlow(size_t bytes, double seconds);

private:
    void cached(uint64_t off, const char* data, size_t n);
    void writeDirect(uint64_t off, const char* data, size_t n);
    void goDirect();

    FileHandle& file_;
    size_t align_ = 0;   // (set by the opening of direct_)
    FileHandle direct_;  // a second descriptor of the file, opened for direct writes
    bool triedDirect_ = false;
    BuildVector<char> stage_;  // aligned: the bytes from stageAt_ on, not yet written
    uint64_t stageAt_ = 0;
    size_t staged_ = 0;
};

}  // namespace zev::rdd

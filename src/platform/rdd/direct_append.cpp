#include "platform/rdd/direct_append.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/rdd/journal.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {

namespace {
constexpr size_t kStage = size_t(4) << 20;  // a pack chunk's size: one direct write per chunk
// Copying into warm pages of the cache runs at several GB/s; fresh pages the host must first
// supply at well under one.
constexpr double kSlowBytesPerSecond = 1.5e9;
constexpr size_t kTimed = size_t(1) << 20;  // writes this large tell the cache's speed
std::atomic<bool> alwaysDirect{false};
}  // namespace

void DirectAppend::setAlwaysDirect(bool on) { alwaysDirect = on; }

bool DirectAppend::cacheTurnedSlow(size_t bytes, double seconds) {
    return bytes >= kTimed && double(bytes) < kSlowBytesPerSecond * seconds;
}

DirectAppend::DirectAppend(FileHandle& file, bool direct) : file_(file) {
    if (direct || alwaysDirect) goDirect();
}

void DirectAppend::goDirect() {
    triedDirect_ = true;
    direct_ = file_.reopenDirect(align_);
    if (direct_.isOpen()) stage_.resize(kStage + align_);
}

void DirectAppend::cached(uint64_t off, const char* data, size_t n) {
    file_.writeAll(off, data, n);
    file_.startWriteback(off, n);
}

void DirectAppend::write(uint64_t off, const char* data, size_t n) {
    if (!direct_.isOpen()) {
        const auto t0 = std::chrono::steady_clock::now();
        file_.writeAll(off, data, n);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        file_.startWriteback(off, n);
        if (!triedDirect_ && cacheTurnedSlow(n, took.count())) goDirect();
        return;
    }
    if (staged_ && off != stageAt_ + staged_) finish();
    if (!staged_) {
        // up to the first block boundary through the cache
        const size_t head = std::min<size_t>(n, (align_ - off % align_) % align_);
        if (head) cached(off, data, head);
        off += head;
        data += head;
        n -= head;
        stageAt_ = off;
    }
    while (n) {
        const size_t take = std::min(n, kStage + align_ - staged_);
        std::memcpy(stage_.data() + staged_, data, take);
        staged_ += take;
        data += take;
        n -= take;
        const size_t whole = staged_ / align_ * align_;
        if (!whole) continue;
        writeDirect(stageAt_, stage_.data(), whole);
        std::memmove(stage_.data(), stage_.data() + whole, staged_ - whole);
        stageAt_ += whole;
        staged_ -= whole;
    }
}

// One direct write of whole blocks. What the system does not take past the cache (a write
// cut short by a full disk or a size limit, or one it refuses as not aligned to its liking)
// goes through the cache from where it stopped: never a direct write at an offset that is
// not aligned, and a full disk is reported as such by that write, as by every other.
void DirectAppend::writeDirect(uint64_t off, const char* data, size_t n) {
    if (int err = journal::hookVerdict(file_.path(), FileOp::write))
        failErrno(EG_WRITE, 1011, "Schreibfehler", file_.path(), err);
    ssize_t r;
    do r = ::pwrite(direct_.fd(), data, n, static_cast<off_t>(off));
    while (r < 0 && errno == EINTR);
    if (r == static_cast<ssize_t>(n)) return;
    if (r < 0 && errno != EINVAL) failErrno(EG_WRITE, 1011, "Schreibfehler", file_.path(), errno);
    const size_t done = r > 0 ? static_cast<size_t>(r) : 0;
    file_.writeAll(off + done, data + done, n - done);
}

void DirectAppend::finish() {
    if (staged_) cached(stageAt_, stage_.data(), staged_);
    stageAt_ += staged_;
    staged_ = 0;
}

}  // namespace zev::rdd

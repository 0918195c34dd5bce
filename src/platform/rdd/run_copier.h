// Copies runs of bytes from one file into another on a thread of its own, so the caller goes
// on while the kernel moves the bytes (copy_file_range: no copy through this process). A run
// that adjoins the one before it in both files is merged with it, so a file copied run by run
// goes in as few calls as its layout allows. Each run is started to disk as it is written.
// Not for files whose changes a transaction holds in memory: the bytes are taken from the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/rdd/file_handle.h"

namespace zev::rdd {

class RunCopier {
public:
    // Copies from `from` into `to` through handles of its own (the callers' may move on).
    RunCopier(const FileHandle& from, const FileHandle& to);
    // Stops: runs not copied yet are dropped (the new file is left unfinished).
    ~RunCopier();
    RunCopier(const RunCopier&) = delete;
    RunCopier& operator=(const RunCopier&) = delete;

    // Copies n bytes at `fromOff` to `toOff`.
    void copy(uint64_t fromOff, uint64_t toOff, uint64_t n);
    // Hands the runs gathered so far to the thread (copy() does so once they are large).
    void flush();
    // Waits until every run is copied; a failed copy is its write error, thrown here.
    void finish();

private:
    struct Run {
        uint64_t from = 0, to = 0, n = 0;
    };
    void work();
    void copyNow(const Run& r);

    FileHandle from_, to_;
    Run pending_;  // the runs merged since the last flush
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Run> queue_;
    bool busy_ = false, stop_ = false;
    std::exception_ptr failed_;
    uint64_t unstarted_ = 0, startedTo_ = 0;  // bytes written since the last writeback start
    std::thread thread_;
};

}  // namespace zev::rdd

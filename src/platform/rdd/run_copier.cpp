#include "platform/rdd/run_copier.h"

#include <system_error>
#include <utility>

namespace zev::rdd {

namespace {
constexpr uint64_t kHandOver = 4u << 20;   // merged bytes handed to the thread at once
constexpr uint64_t kWriteback = 8u << 20;  // bytes written before their way to disk is started
}  // namespace

RunCopier::RunCopier(const FileHandle& from, const FileHandle& to) : from_(from.reopen()), to_(to.reopen()) {
    try {
        thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // no thread to be had: each run is copied as it is handed over
    }
}

RunCopier::~RunCopier() {
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
        queue_.clear();
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void RunCopier::copy(uint64_t fromOff, uint64_t toOff, uint64_t n) {
    if (n == 0) return;
    if (pending_.n && pending_.from + pending_.n == fromOff && pending_.to + pending_.n == toOff) {
        pending_.n += n;
    } else {
        flush();
        pending_ = {fromOff, toOff, n};
    }
    if (pending_.n >= kHandOver) flush();
}

void RunCopier::flush() {
    if (!pending_.n) return;
    const Run r = std::exchange(pending_, Run{});
    if (!thread_.joinable()) return copyNow(r);
    {
        std::lock_guard<std::mutex> l(m_);
        queue_.push_back(r);
    }
    cv_.notify_all();
}

void RunCopier::finish() {
    flush();
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return queue_.empty() && !busy_; });
    if (failed_) std::rethrow_exception(failed_);
}

void RunCopier::work() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        cv_.wait(l, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        const Run r = queue_.front();
        queue_.pop_front();
        busy_ = true;
        const bool failedBefore = failed_ != nullptr;
        l.unlock();
        std::exception_ptr err;
        try {
            if (!failedBefore) copyNow(r);
        } catch (...) {
            err = std::current_exception();
        }
        l.lock();
        if (err && !failed_) failed_ = err;
        busy_ = false;
        cv_.notify_all();
    }
}

void RunCopier::copyNow(const Run& r) {
    to_.copyFrom(from_, r.from, r.to, r.n);
    // started to disk in large pieces, so the final sync has little left to wait for
    if (unstarted_ == 0) startedTo_ = r.to;
    unstarted_ += r.n;
    if (unstarted_ >= kWriteback) {
        to_.startWriteback(startedTo_, r.to + r.n - startedTo_);
        unstarted_ = 0;
    }
}

}  // namespace zev::rdd

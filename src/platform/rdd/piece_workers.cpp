#include "platform/rdd/piece_workers.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zev::rdd {

struct PieceWorkers::Job {
    std::function<void(size_t)> fn;
    size_t pieces = 0, taken = 0, done = 0;  // under the workers' mutex
    std::exception_ptr error;
};

namespace {
int helperStartLimit = -1;
}  // namespace

void PieceWorkers::setHelperStartLimit(int limit) { helperStartLimit = limit; }

// A helper the system cannot start (no threads left) is done without: the owner takes the
// pieces it would have taken.
PieceWorkers::PieceWorkers(unsigned helpers) {
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            if (helperStartLimit >= 0 && i >= static_cast<unsigned>(helperStartLimit))
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            threads_.emplace_back([this] { helperLoop(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

PieceWorkers::~PieceWorkers() {
    try {
        waitAll();
    } catch (...) {
    }
    {
        std::lock_guard lock(m_);
        stop_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
}

unsigned PieceWorkers::helpersFor(size_t items) {
    if (items < 100000) return 0;
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cpus, 8u) - 1;
}

bool PieceWorkers::runOne() {
    JobPtr job;
    size_t piece = 0;
    bool wakeOne = false;
    {
        std::lock_guard lock(m_);
        if (queue_.empty()) return false;
        job = queue_.front();
        piece = job->taken++;
        if (job->taken == job->pieces) queue_.pop_front();
        wakeOne = !queue_.empty() && sleeping_ > 0;
    }
    // Pieces are left: one more helper is woken, by this thread rather than by the owner
    // (each wake costs its waker a system call, on a virtual machine a costly one).
    if (wakeOne) work_.notify_one();
    std::exception_ptr error;
    try {
        job->fn(piece);
    } catch (...) {
        error = std::current_exception();
    }
    bool last = false;
    {
        std::lock_guard lock(m_);
        if (error && !job->error) job->error = error;
        last = ++job->done == job->pieces;
    }
    if (last) done_.notify_all();
    return true;
}

void PieceWorkers::helperLoop() {
    for (;;) {
        {
            std::unique_lock lock(m_);
            ++sleeping_;
            work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            --sleeping_;
            if (stop_) return;
        }
        runOne();
    }
}

PieceWorkers::JobPtr PieceWorkers::start(size_t pieces, std::function<void(size_t)> fn) {
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
    job->pieces = pieces;
    if (pieces == 0) return job;
    bool wake = false;
    {
        std::lock_guard lock(m_);
        queue_.push_back(job);
        started_.push_back(job);
        wake = pieces > 1 && sleeping_ > 0;
    }
    // One sleeping helper is woken; each helper that takes a piece wakes the next while
    // pieces are left. Busy helpers find the job when they are done with their piece.
    if (wake) work_.notify_one();
    return job;
}

void PieceWorkers::wait(const JobPtr& job) {
    for (;;) {
        {
            std::unique_lock lock(m_);
            if (job->done == job->pieces) break;
            // Pieces of this job are still to be taken, or of an older one: help.
            if (queue_.empty()) {
                done_.wait(lock, [&] { return job->done == job->pieces; });
                break;
            }
        }
        runOne();
    }
    std::lock_guard lock(m_);
    std::erase(started_, job);
    if (job->error) std::rethrow_exception(std::exchange(job->error, nullptr));
}

void PieceWorkers::waitAll() {
    std::exception_ptr first;
    for (;;) {
        JobPtr job;
        {
            std::lock_guard lock(m_);
            if (started_.empty()) break;
            job = started_.front();
        }
        try {
            wait(job);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace zev::rdd

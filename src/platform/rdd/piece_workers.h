// A few threads that work through the pieces of queued jobs, oldest job first (the keys of an
// index build, chunk by chunk). A thread that waits for a job takes pieces itself meanwhile,
// so jobs end even when a loaded machine gives the helpers no time, and the owner only waits
// for a job when it needs that job's result.
// One owner starts and waits for the jobs; the helpers only run pieces.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zev::rdd {

class PieceWorkers {
public:
    struct Job;
    using JobPtr = std::shared_ptr<Job>;

    // `helpers` threads besides the owner's, or as many as the system starts (0: the owner
    // does every piece when it waits).
    explicit PieceWorkers(unsigned helpers);
    // Waits for every job (their exceptions are dropped) and ends the threads.
    ~PieceWorkers();
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    // Helper threads worth starting for a job over this many items on this machine.
    static unsigned helpersFor(size_t items);
    // Test hook: helpers beyond `limit` fail to start as when the system has no thread left
    // (-1: no limit).
    static void setHelperStartLimit(int limit);

    // Queues fn(i) for every i in [0, pieces) and returns at once; `fn` and what it uses
    // stay alive until the job is waited for.
    JobPtr start(size_t pieces, std::function<void(size_t)> fn);
    // Runs pieces until `job` is done; rethrows the first exception one of its pieces threw.
    void wait(const JobPtr& job);
    // The same for every job started.
    void waitAll();

private:
    bool runOne();  // runs one piece of the oldest job; false when none is left to take
    void helperLoop();

    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable work_, done_;
    std::deque<JobPtr> queue_;  // jobs with pieces not yet taken, oldest first
    std::vector<JobPtr> started_;
    size_t sleeping_ = 0;  // helpers waiting for work
    bool stop_ = false;
};

}  // namespace zev::rdd

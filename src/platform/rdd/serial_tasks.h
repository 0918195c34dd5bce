// Tasks run one after another, in the order given, on a thread of their own, while the
// owner goes on (the writes of a packed table beside the computing of its keys). Once a task
// failed, the ones after it are dropped. Without a thread to be had, each task runs when it
// is given. One owner gives the tasks and waits for them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zev::rdd {

class SerialTasks {
public:
    SerialTasks() = default;
    // Waits for the tasks given (their error is dropped) and ends the thread.
    ~SerialTasks();
    SerialTasks(const SerialTasks&) = delete;
    SerialTasks& operator=(const SerialTasks&) = delete;

    // Queues a task and answers its number (1, 2, ...). The thread starts with the first.
    uint64_t add(std::function<void()> task);
    // Waits until task `n` and those before it are done; rethrows the error of a failed task
    // (once: after that the failure is the caller's).
    void waitFor(uint64_t n);
    void waitAll() { waitFor(given_); }

private:
    void run(std::function<void()>& task, std::unique_lock<std::mutex>& lock);
    void work();

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    uint64_t given_ = 0, done_ = 0;  // tasks given, tasks done or dropped
    bool stop_ = false, inline_ = false;
    bool broken_ = false;        // a task failed: the later ones are dropped
    std::exception_ptr failed_;  // its error, until handed to the owner
    std::thread thread_;
};

}  // namespace zev::rdd

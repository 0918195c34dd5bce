#include "platform/rdd/serial_tasks.h"

#include <system_error>
#include <utility>

namespace zev::rdd {

SerialTasks::~SerialTasks() {
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return done_ == given_; });
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

uint64_t SerialTasks::add(std::function<void()> task) {
    if (!thread_.joinable() && !inline_) {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            inline_ = true;  // no thread to be had: each task runs right here
        }
    }
    std::unique_lock lock(m_);
    const uint64_t n = ++given_;
    if (inline_) {
        run(task, lock);
        return n;
    }
    queue_.push_back(std::move(task));
    lock.unlock();
    cv_.notify_all();
    return n;
}

void SerialTasks::waitFor(uint64_t n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return done_ >= n || failed_; });
    if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
}

// Runs a task (none after a failure) with the lock released, and counts it done.
void SerialTasks::run(std::function<void()>& task, std::unique_lock<std::mutex>& lock) {
    if (!broken_) {
        lock.unlock();
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        task = nullptr;
        lock.lock();
        if (error) {
            broken_ = true;
            failed_ = error;
        }
    }
    ++done_;
    cv_.notify_all();
}

void SerialTasks::work() {
    std::unique_lock lock(m_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        run(task, lock);
    }
}

}  // namespace zev::rdd

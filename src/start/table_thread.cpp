#include "start/table_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <utility>

namespace zev::start {

namespace {
// The table thread that is running, if one is.
std::atomic<TableThread*> running{nullptr};
thread_local bool onTableThread = false;

// Runs fn; what it throws is returned, not thrown.
std::exception_ptr caught(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
}  // namespace

TableThread::TableThread(std::function<void()> work) {
    running = this;
    thread_ = std::thread([this, work = std::move(work)] {
        onTableThread = true;
        std::exception_ptr error = caught(work);
        std::lock_guard lock(mutex_);
        workError_ = error;
        workDone_ = true;
        changed_.notify_all();
    });
}

TableThread::~TableThread() {
    try {
        finish();
    } catch (...) {
        // the caller that wanted it has called finish()
    }
}

void TableThread::finish() {
    if (!thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return workDone_ || (handed_ && !handedDone_); });
        if (workDone_) break;
        runHandedOver(lock);
    }
    lock.unlock();
    thread_.join();
    running = nullptr;
    if (std::exception_ptr error = std::exchange(workError_, nullptr)) std::rethrow_exception(error);
}

void TableThread::runHandedOver(std::unique_lock<std::mutex>& lock) {
    const std::function<void()>& fn = *handed_;
    lock.unlock();
    std::exception_ptr error = caught(fn);
    lock.lock();
    handedError_ = error;
    handedDone_ = true;
    changed_.notify_all();
}

void TableThread::handOver(const std::function<void()>& fn) {
    std::unique_lock lock(mutex_);
    handed_ = &fn;
    handedDone_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return handedDone_; });
    handed_ = nullptr;
    if (std::exception_ptr error = std::exchange(handedError_, nullptr)) std::rethrow_exception(error);
}

bool windowThreadReachable() {
    if (running.load() && onTableThread) return true;
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void onWindowThread(const std::function<void()>& fn) {
    TableThread* t = running.load();
    if (t && onTableThread) t->handOver(fn);
    else fn();
}

}  // namespace zev::start

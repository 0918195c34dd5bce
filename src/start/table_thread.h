// The start-up's table work (journal roll-back, settings, maintenance, opening the main
// tables) on a thread of its own, while the window thread connects to the display. Whatever
// the work has to show or ask (messages, questions, key waits, errors) it hands to the
// window thread through onWindowThread() and waits for, so the clerk sees the same as when
// the window thread does the work itself.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zev::start {

class TableThread {
public:
    // Starts `work` on its own thread at once.
    explicit TableThread(std::function<void()> work);
    // Waits for the work as finish() does, keeping back its exception.
    ~TableThread();
    TableThread(const TableThread&) = delete;
    TableThread& operator=(const TableThread&) = delete;

    // On the window thread: runs what the work hands over until the work has ended, then
    // throws what ended it, if anything did.
    void finish();

private:
    friend void onWindowThread(const std::function<void()>& fn);
// True on the window thread and on a running TableThread's thread: where onWindowThread can
// show something (not on a helper thread of the engine).
bool windowThreadReachable();
    void handOver(const std::function<void()>& fn);
    void runHandedOver(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* handed_ = nullptr;
    std::exception_ptr handedError_;
    bool handedDone_ = false;
    bool workDone_ = false;
    std::exception_ptr workError_;
    std::thread thread_;
};

// Runs fn on the window thread: called on a running TableThread's thread, it hands fn over
// and waits (an exception fn throws comes back here); on any other thread it runs fn here.
void onWindowThread(const std::function<void()>& fn);
// True on the window thread and on a running TableThread's thread: where onWindowThread can
// show something (not on a helper thread of the engine).
bool windowThreadReachable();

}  // namespace zev::start

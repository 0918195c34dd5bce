// The helper threads of the index builds: every piece of every job runs once, also when the
// system starts fewer helpers than asked for or none at all; sleeping helpers take up every
// piece of a job while its owner goes on. The writer of a packed table: its tasks run in turn
// on a thread of their own, and a failed one drops the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/rdd/piece_workers.h"
#include "platform/rdd/serial_tasks.h"

namespace zev::rdd {
namespace {

struct HelperLimit {
    explicit HelperLimit(int n) { PieceWorkers::setHelperStartLimit(n); }
    ~HelperLimit() { PieceWorkers::setHelperStartLimit(-1); }
};

TEST(PieceWorkers, EveryPieceRunsOnceWhateverNumberOfHelpersStarts) {
    for (int started : {-1, 0, 2}) {
        HelperLimit limit(started);
        PieceWorkers workers(6);
        std::vector<std::atomic<int>> runs(500);
        auto first = workers.start(250, [&](size_t i) { ++runs[i]; });
        auto second = workers.start(250, [&](size_t i) { ++runs[250 + i]; });
        workers.wait(second);
        workers.wait(first);
        for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << started << " piece " << i;
    }
}

TEST(PieceWorkers, AnErrorOfAPieceReachesTheOwner) {
    PieceWorkers workers(3);
    auto job = workers.start(40, [](size_t i) {
        if (i == 17) throw std::runtime_error("piece 17");
    });
    EXPECT_THROW(workers.wait(job), std::runtime_error);
}

// The owner starts a job and goes on with work of its own (the next chunk of a pack): the
// helpers, all asleep, are woken for all its pieces, so the pieces run together meanwhile.
TEST(PieceWorkers, SleepingHelpersTakeUpEveryPieceWhileTheOwnerGoesOn) {
    constexpr int kHelpers = 4;
    PieceWorkers workers(kHelpers);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // all asleep
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    auto job = workers.start(kHelpers, [&](size_t) {
        std::unique_lock lock(m);
        ++arrived;
        cv.notify_all();
        // each piece waits for all the others: only helpers running at once get past here
        cv.wait_for(lock, std::chrono::seconds(120), [&] { return arrived == kHelpers; });
    });
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived == kHelpers; }))
            << arrived << " of " << kHelpers << " pieces taken without the owner";
    }
    workers.wait(job);  // takes a piece left over itself, so the others get past
}

TEST(SerialTasks, TasksRunInTurnOnAThreadOfTheirOwnAndAFailureDropsTheRest) {
    SerialTasks tasks;
    std::vector<int> ran;  // touched by the tasks' thread only until a wait
    std::atomic<bool> elsewhere{true};
    const auto owner = std::this_thread::get_id();
    uint64_t last = 0;
    for (int i = 0; i < 100; ++i)
        last = tasks.add([&, i] {
            ran.push_back(i);
            if (std::this_thread::get_id() == owner) elsewhere = false;
        });
    tasks.waitFor(last);
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
    EXPECT_TRUE(elsewhere);

    tasks.add([] { throw std::runtime_error("write failed"); });
    const uint64_t after = tasks.add([&] { ran.push_back(-1); });
    EXPECT_THROW(tasks.waitFor(after), std::runtime_error);
    tasks.add([&] { ran.push_back(-2); });
    EXPECT_NO_THROW(tasks.waitAll()) << "the error is handed over once";
    EXPECT_EQ(ran.size(), 100u) << "the tasks after the failed one are dropped";
}

}  // namespace
}  // namespace zev::rdd

// The helper threads of the index builds: every piece of every job runs once, also when the
// system starts fewer helpers than asked for or none at all.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/rdd/piece_workers.h"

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

}  // namespace
}  // namespace zev::rdd

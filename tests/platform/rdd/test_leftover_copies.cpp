// The hidden copies that pack, zap, copy and index builds write before renaming them into
// place: gone after a failed write (disk full), and erased by the start-up clean-up when a
// killed process left them behind, unless some workstation still holds them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "child_process.h"
#include "engine_fixture.h"
#include "platform/rdd/file_handle.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

using test::ChildProcess;
using test::EngineTest;

std::vector<std::string> hiddenFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n[0] == '.') out.push_back(n);
    }
    return out;
}

class LeftoverCopies : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        makeTable("big", {{"NAME", 'C', 200, 0}, {"NOTES", 'M', 10, 0}});
        ws().use(false, "big");
        for (int i = 0; i < 1000; ++i) {
            area().append();
            ev("FIELD->NAME := 'Name " + std::to_string(i) + "'");
            if (i % 2) area().deleteRecord();
        }
        area().close();
    }
    // Runs an operation in a child whose files may not grow beyond `limit` bytes (a full
    // disk); the child reports 0 when the operation failed with a run-time error.
    static int underFileSizeLimit(rlim_t limit, const std::function<void()>& op) {
        ChildProcess child([&](ChildProcess&) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
            try {
                op();
            } catch (const RtError&) {
                return 0;
            }
            return 1;
        });
        return child.join();
    }
};

TEST_F(LeftoverCopies, FailedWritesLeaveNoCopy) {
    struct Case {
        const char* what;
        std::function<void()> op;
    };
    const std::vector<Case> cases = {
        {"pack", [&] {
             ws().use(false, "big");
             area().pack();
         }},
        {"index build", [&] {
             ws().use(false, "big");
             area().createIndex("bign", "NAME+NAME+NAME");
         }},
        {"copy", [&] {
             ws().use(false, "big");
             ev("__DbCopy('kopie')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(underFileSizeLimit(60 * 1024, c.op), 0) << "the write must fail";
        EXPECT_EQ(hiddenFiles(dir().path()), std::vector<std::string>{});
        EXPECT_FALSE(test::fileExists(dir().file("kopie.dbf")));
    }
    ASSERT_TRUE(ws().use(false, "big"));
    EXPECT_EQ(area().lastRec(), 1000u) << "the table is whole";
}

TEST_F(LeftoverCopies, StartUpCleanUpErasesUnheldCopiesOnly) {
    // A process killed in the middle of its work leaves its copies behind.
    ChildProcess killed([](ChildProcess&) {
        FileHandle dbf = FileHandle::createTemp("big.dbf");
        FileHandle ntx = FileHandle::createTemp("bign.ntx");
        dbf.writeAll(0, "x", 1);
        ::_exit(0);  // no clean-up of any kind
        return 0;
    });
    killed.join();
    test::writeFile(dir().file(".big-4711-1.dbf"), "copy in progress, process gone");
    test::writeFile(dir().file(".big-4711-1.dbt"), "copy in progress, process gone");
    test::writeFile(dir().file(".einstellungen"), "not ours");
    ASSERT_EQ(hiddenFiles(dir().path()).size(), 5u);
    // A copy that another workstation is writing right now.
    FileHandle held = FileHandle::createTemp("big.dbf");
    const std::string heldName = std::filesystem::path(held.path()).filename().string();

    removeLeftoverCopies(".");

    auto left = hiddenFiles(dir().path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{".einstellungen", heldName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(test::fileExists(dir().file("big.dbf")));
}

}  // namespace
}  // namespace zev::rdd

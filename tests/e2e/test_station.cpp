// The workstation a test drives: its program ending before the test is done with it never ends
// the test program; the test that still needs it fails with a note of how it ended.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "station.h"

namespace zev::e2e {
namespace {

namespace fs = std::filesystem;

// The messages of the failures `body` adds to the test, which itself does not fail by them.
std::vector<std::string> failuresOf(const std::function<void()>& body) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        body();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zev_station_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A program that answers "ready", takes one command, writes a line to its log, closes its
    // input (nothing can be sent to it any more), answers "gone" and then does `then`.
    std::string station(const std::string& then) {
        const std::string path = dir_ + "/station";
        std::ofstream(path) << "#!/bin/sh\necho ready\nread command\necho \"cannot do: $command\" >&2\n"
                               "exec 0<&-\necho gone\n"
                            << then << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string dir_;
};

TEST_F(StationTest, OneWhoseProgramHasEndedIsDestroyedAndTheTestProgramGoesOn) {
    const std::string program = station("exit 0");
    EXPECT_EXIT(
        {
            {
                Station s(program.c_str());
                s.read();
                s.ask("lock 1042");
                failuresOf([&] { s.read(); });  // waits for its end (a failure here, not this test's)
            }
            std::fputs("the test program goes on\n", stderr);
            std::fflush(stderr);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "the test program goes on");
}

// Asked after its end, or destroyed after an end that was not exit code 0, the station fails
// the test once, saying how it ended, what it was told and answered last, and its log.
TEST_F(StationTest, OneThatEndedFailsTheTestThatStillNeedsItWithHowItEnded) {
    struct Case {
        const char* name;
        std::function<void(Station&)> after;
    };
    const std::vector<Case> cases = {
        {"asked again", [](Station& s) { EXPECT_EQ(s.ask("unlock"), "<eof>"); }},
        {"told again", [](Station& s) { EXPECT_FALSE(s.send("unlock")); }},
        {"read again", [](Station& s) { EXPECT_EQ(s.read(), "<eof>"); }},
        {"destroyed", [](Station&) {}},
    };
    const std::string program = station("exit 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> failures = failuresOf([&] {
            Station s(program.c_str());
            ASSERT_EQ(s.read(), "ready");
            ASSERT_EQ(s.ask("lock 1042"), "gone");
            c.after(s);
        });
        ASSERT_EQ(failures.size(), 1u);
        for (const char* part : {"has ended with exit code 3", "[lock 1042]", "[gone]", "cannot do: lock 1042"})
            EXPECT_NE(failures[0].find(part), std::string::npos) << part << " in:\n" << failures[0];
    }
}

// A program that gives no answer is not waited for without end: after the wait it is killed,
// and the note says what the test waited for.
TEST_F(StationTest, OneThatGivesNoAnswerIsKilledAfterTheWaitAndSaysWhatWasAwaited) {
    const std::string program = station("exec sleep 600");
    const std::vector<std::string> failures = failuresOf([&] {
        Station s(program.c_str());
        ASSERT_EQ(s.read(), "ready");
        ASSERT_EQ(s.ask("lock 1042"), "gone");
        EXPECT_EQ(s.read(std::chrono::milliseconds(300)), "<eof>");
        EXPECT_TRUE(s.ended());
    });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("killed by the test after waiting in vain for an answer"), std::string::npos)
        << failures[0];
}

}  // namespace
}  // namespace zev::e2e

// The real program under an X server of its own (Xvfb; skipped where it is not installed):
// when its window is destroyed from outside, or the X server goes away under it, the program
// ends and leaves its tables free, so the next start does not stop at "Weitermachen?". And
// started where there is no display at all, it says so and ends before it touches a table.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>
#include <optional>
#include <string>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/text_tables.h"
#include "x_display.h"

namespace zev::e2e {
namespace {

namespace fs = std::filesystem;
using namespace zev::e2e::x;

class DisplayLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = findInPath("Xvfb");
        if (xvfb_.empty()) GTEST_SKIP() << "Xvfb is not installed";
        char tmpl[] = "/tmp/zev_display_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir_);
        startServer();
    }
    void TearDown() override {
        if (xcb_) xcb_disconnect(xcb_);
        for (pid_t* pid : {&program_, &server_})
            if (*pid > 0) {
                ::kill(*pid, SIGKILL);
                ::waitpid(*pid, nullptr, 0);
            }
        std::error_code ec;
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_, ec);
        else if (!dir_.empty()) std::fprintf(stderr, "working directory kept: %s\n", dir_.c_str());
    }

    void startServer() {
        display_ = startXvfb(xvfb_, dir_ + "/xvfb.log", server_);
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        xcb_ = xcb_connect(display_.c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(xcb_), 0);
    }

    // The program in the working directory on the test's display, until its window shows.
    void startProgram() {
        const std::vector<std::string> env = displayEnv(display_);
        program_ = spawn({ZEV_PROGRAM}, env, dir_, dir_ + "/program.log");
        ASSERT_GT(program_, 0);
        const auto until = Clock::now() + std::chrono::seconds(120);
        while (shownWindows(xcb_).empty()) {
            ASSERT_LT(Clock::now(), until) << "the program's window did not show";
            ASSERT_FALSE(waitFor(program_, std::chrono::milliseconds(100))) << "the program ended at start";
        }
        ASSERT_TRUE(rdd::isFileHeld(dir_ + "/best.dbf")) << "the program holds its tables";
    }

    // After `loss`, the program must end by itself and leave its tables free.
    void expectEndAfter(const std::function<void()>& loss) {
        startProgram();
        if (HasFatalFailure()) return;
        loss();
        std::optional<int> status = waitFor(program_, std::chrono::seconds(120));
        ASSERT_TRUE(status) << "the program runs on without its window";
        program_ = -1;
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_FALSE(rdd::isFileHeld(dir_ + "/best.dbf"));
        EXPECT_FALSE(rdd::isFileHeld(dir_ + "/mwstdat.dbf"));
        expectCleanExit();
    }

    // Built with a sanitizer (make leaks), the program's end reports nothing: no use after
    // free at exit, nothing of ours left unfreed once the application is gone.
    void expectCleanExit() {
        std::ifstream in(dir_ + "/program.log");
        std::ostringstream log;
        log << in.rdbuf();
        EXPECT_EQ(log.str().find("Sanitizer"), std::string::npos) << log.str();
        EXPECT_EQ(log.str().find("runtime error"), std::string::npos) << log.str();
    }

    std::string xvfb_, dir_, display_;
    pid_t server_ = -1, program_ = -1;
    xcb_connection_t* xcb_ = nullptr;
};

TEST_F(DisplayLossTest, AWindowDestroyedFromOutsideEndsTheProgram) {
    expectEndAfter([this] {
        for (xcb_window_t w : shownWindows(xcb_)) xcb_destroy_window(xcb_, w);
        xcb_flush(xcb_);
    });
}

TEST_F(DisplayLossTest, TheDisplayGoingAwayEndsTheProgram) {
    expectEndAfter([this] {
        xcb_disconnect(xcb_);
        xcb_ = nullptr;
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
        server_ = -1;
    });
}

std::map<std::string, std::string> filesOf(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[e.path().filename()] = bytes.str();
    }
    return files;
}

// Without a display the program cannot show a window: it says so in German and ends with an
// exit code that is not 0, not by a signal, before the start-up's roll-back, maintenance or
// opens have touched a table: every file of the working directory is as it was, byte for
// byte, and no temporary file is left.
TEST(NoDisplay, TheProgramSaysSoAndLeavesTheTablesAsTheyAre) {
    char tmpl[] = "/tmp/zev_nodisplay_XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string work = dir + "/work";
    rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", work);
    const auto before = filesOf(work);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s(*e);
        if (!s.starts_with("QT_QPA_PLATFORM=") && !s.starts_with("DISPLAY=") && !s.starts_with("WAYLAND_DISPLAY="))
            env.push_back(s);
    }
    const UnansweredDisplay absent;
    ASSERT_FALSE(absent.name().empty()) << "no display number could be held";
    env.push_back("DISPLAY=" + absent.name());
    env.push_back("QT_QPA_PLATFORM=xcb");
    const pid_t program = spawn({ZEV_PROGRAM}, env, work, dir + "/program.log");
    ASSERT_GT(program, 0);
    std::optional<int> status = waitFor(program, std::chrono::seconds(120));
    if (!status) {
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
    }
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_NE(WEXITSTATUS(*status), 0);
    std::ifstream log(dir + "/program.log");
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("Das Programm kann kein Fenster öffnen"), std::string::npos) << said;
    const auto after = filesOf(work);
    for (const auto& [name, bytes] : after) {
        auto was = before.find(name);
        if (was == before.end()) ADD_FAILURE() << "left behind: " << name;
        else EXPECT_TRUE(was->second == bytes) << "changed: " << name;
    }
    EXPECT_EQ(after.size(), before.size());
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace zev::e2e

// The table thread of the start-up: what its work hands over runs on the window thread while
// the work waits, and exceptions travel back the way they would without the thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/rt/error.h"
#include "start/table_thread.h"

using namespace zev;
using namespace zev::start;

namespace {

TEST(TableThreadTest, HandedOverWorkRunsOnTheWindowThreadWhileTheWorkWaits) {
    const std::thread::id window = std::this_thread::get_id();
    std::vector<std::string> seen;  // written by one thread at a time: the other waits
    std::vector<std::thread::id> handedOn;
    TableThread tables([&] {
        seen.push_back("work 1");
        onWindowThread([&] {
            seen.push_back("handed 1");
            handedOn.push_back(std::this_thread::get_id());
            onWindowThread([&] { seen.push_back("nested"); });  // already there: runs at once
        });
        seen.push_back("work 2");
        onWindowThread([&] {
            seen.push_back("handed 2");
            handedOn.push_back(std::this_thread::get_id());
        });
        seen.push_back("work 3");
    });
    tables.finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"work 1", "handed 1", "nested", "work 2", "handed 2", "work 3"}));
    EXPECT_EQ(handedOn, (std::vector<std::thread::id>{window, window}));
    // with no table thread running, here is the window thread
    std::thread::id ranOn;
    std::thread([&] { onWindowThread([&] { ranOn = std::this_thread::get_id(); }); }).join();
    EXPECT_NE(ranOn, window);
    EXPECT_NE(ranOn, std::thread::id());
}

// An exception from handed-over work comes back to the work; one the work lets pass ends it
// and comes out of finish() as it was thrown.
TEST(TableThreadTest, ExceptionsComeBackAsThrown) {
    enum Thrown { kNothing, kQuit, kError };
    struct Case {
        const char* name;
        bool inHanded;
        bool caughtByWork;
        Thrown out;
    };
    for (const Case& c : {Case{"handed, caught by the work", true, true, kNothing},
                          Case{"handed, let pass", true, false, kQuit},
                          Case{"in the work itself", false, false, kQuit},
                          Case{"an error in the work", false, false, kError}}) {
        SCOPED_TRACE(c.name);
        bool workCaught = false, workWentOn = false;
        TableThread tables([&] {
            auto fail = [&] {
                if (c.out == kError) throwError(1, 2, "kaputt");
                throw QuitProgram(3);
            };
            try {
                if (c.inHanded) onWindowThread(fail);
                else fail();
            } catch (const QuitProgram&) {
                if (!c.caughtByWork) throw;
                workCaught = true;
            }
            workWentOn = true;
        });
        Thrown out = kNothing;
        try {
            tables.finish();
        } catch (const QuitProgram& q) {
            EXPECT_EQ(q.code(), 3);
            out = kQuit;
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().description, "kaputt");
            out = kError;
        }
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(workCaught, c.caughtByWork);
        EXPECT_EQ(workWentOn, c.out == kNothing);
        tables.finish();  // a second finish has nothing left to do
    }
}

}  // namespace

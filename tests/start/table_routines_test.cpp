// The shared table routines: opening with its modes and index, the open-conflict question
// against a second workstation, appending and locking between two processes, the wait
// behind the LockNotice, and the index uniqueness test.
#include <gtest/gtest.h>

#include <chrono>

#include "fixtures.h"
#include "platform/base/settings.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/object.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpstatic.h"
#include "start/globals.h"
#include "start/table_routines.h"

using namespace zev;
using namespace zev::test;

namespace {

class TableRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        start::declareStartGlobals();
        makeTable("best", {{"AUFTRNR", 'N', 6, 0}, {"NAME", 'C', 20, 0}},
                  {{Value(1), Value("Adam")}, {Value(2), Value("Berg")}, {Value(3), Value("Cohn")}});
        makeTable("vv", {{"AUFTRNR", 'N', 6, 0}}, {{Value(1)}});
        rdd::workspace().select(1);
    }

    rdd::WorkArea& current() { return rdd::workspace().current(); }

    // Opens best shared in area 1, the way a network installation works.
    void openShared() {
        settings().exclusive = false;
        DBaufmachen("best", {}, "S");
        ASSERT_TRUE(current().shared());
    }

    TempWorkDir dir;
    RuntimeGuard runtime;
    xbp::ScriptedUser user;
};

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Title and text lines of the message window that is open.
std::string noticeText() {
    auto dlg = std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop());
    if (!dlg) return "(none)";
    std::string t = dlg->title.str() + "|";
    for (const xbp::XbpPtr& c : dlg->drawingArea()->childList())
        if (auto s = std::dynamic_pointer_cast<xbp::XbpStatic>(c)) t += s->caption().str();
    return t;
}

}  // namespace

TEST_F(TableRoutinesTest, GivenIndexBecomesTheOnlyOne) {
    DBaufmachen("vv", {}, "E");
    current().createIndex("xvvauf", "str(auftrnr,6,0)");
    current().createIndex("xother", "auftrnr");
    EXPECT_EQ(current().orderCount(), 2);

    EXPECT_EQ(DBaufmachen("vv", "xvvauf", "S"), 0);
    ASSERT_EQ(current().orderCount(), 1);
    EXPECT_EQ(upperName(current().orderKey(1)), "STR(AUFTRNR,6,0)");
    EXPECT_EQ(current().order(), 1);

    DBaufmachen("vv", {}, "S");
    EXPECT_EQ(current().orderCount(), 0);
    EXPECT_EQ(current().alias(), "VV");
}

TEST_F(TableRoutinesTest, OpenModeLetters) {
    struct Case {
        bool globalExclusive;
        const char* mode;
        bool shared;
    };
    for (const Case& c : {Case{false, "E", false}, Case{false, "Exklusiv", false},
                          Case{false, "e", true}, Case{false, "S", true},
                          Case{true, "S", false}, Case{true, " ", false}}) {
        settings().exclusive = c.globalExclusive;
        DBaufmachen("best", {}, c.mode);
        EXPECT_EQ(current().shared(), c.shared) << c.mode << " " << c.globalExclusive;
        EXPECT_EQ(vars::get("vara").l(), std::string(c.mode).starts_with("E")) << c.mode;
    }
    EXPECT_EQ(vars::get("schalt").str(), " ");  // the parameter only hid the global
    EXPECT_EQ(vars::get("upfehl").n(), 0);
}

TEST_F(TableRoutinesTest, IndexUniquenessCountsTheCurrentRecordAndRestoresPosition) {
    DBaufmachen("best", {}, "E");
    current().createIndex("xauftrnr", "str(auftrnr,6,0)");
    current().setOrder(0);
    current().goTo(2);
    EXPECT_FALSE(IsIndexUnique(1, Value("     2")));
    EXPECT_TRUE(IsIndexUnique(1, Value("     9")));
    EXPECT_EQ(current().recNo(), 2u);
    EXPECT_EQ(current().order(), 0);
}

TEST_F(TableRoutinesTest, DeleteAndRecallLeaveTheRecordVisibleAndLocked) {
    openShared();
    settings().deleted = true;
    current().goTo(2);
    Satzdelete();
    EXPECT_TRUE(current().deleted());
    Satzrecall();
    EXPECT_FALSE(current().deleted());
    current().goTop();
    current().skip(1);
    EXPECT_EQ(current().recNo(), 2u);
    EXPECT_EQ(current().lockList(), std::vector<uint32_t>{2});
}

TEST_F(TableRoutinesTest, FreeRecordLocksAtOnceWithoutNotice) {
    openShared();
    user.install();  // no actions: a notice would find no user and fail the test
    current().goTo(3);
    EXPECT_TRUE(Satzsp());
    EXPECT_EQ(current().lockList(), std::vector<uint32_t>{3});
}

TEST_F(TableRoutinesTest, OpenConflictYesRetriesUntilTheOtherWorkstationCloses) {
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best shared"), "ok");
    int questions = 0;
    auto question = [&] {
        ++questions;
        std::string t = noticeText();
        EXPECT_NE(t.find("Datensatz ist schon gesperrt"), std::string::npos) << t;
        EXPECT_NE(t.find("Weitermachen?"), std::string::npos) << t;
    };
    user.check(question).answer(xbp::XBPMB_RET_YES);
    user.check(question).check([&] { peer.send("close"); }).answer(xbp::XBPMB_RET_YES);
    user.install();
    auto t0 = Clock::now();
    EXPECT_EQ(DBaufmachen("best", {}, "E"), 0);
    EXPECT_GE(secondsSince(t0), 2.0);  // one second's pause before each question
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(current().used());
    EXPECT_FALSE(current().shared());
}

// A key pressed in the second's pause before the question ends the pause; the key is used
// up and the question follows at once.
TEST_F(TableRoutinesTest, KeyEndsTheRetryPauseEarly) {
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best shared"), "ok");
    int questions = 0;
    user.pauseKey(xbp::xbeK_SPACE);
    user.check([&] {
        ++questions;
        EXPECT_NE(noticeText().find("Weitermachen?"), std::string::npos);
        peer.send("close");
    });
    user.answer(xbp::XBPMB_RET_YES);
    user.install();
    auto t0 = Clock::now();
    EXPECT_EQ(DBaufmachen("best", {}, "E"), 0);
    EXPECT_LT(secondsSince(t0), 0.9);  // the pause alone would take a second
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(current().used());

    // The half-second pauses of the record lock end the same way.
    openShared();
    Peer locker(dir.path());
    ASSERT_EQ(locker.send("use best shared"), "ok");
    ASSERT_EQ(locker.send("lock 2"), "ok");
    xbp::ScriptedUser impatient;
    impatient.pauseKey(xbp::xbeK_ENTER).install();
    current().goTo(2);
    t0 = Clock::now();
    EXPECT_FALSE(REC_LOCK(0.5));
    EXPECT_LT(secondsSince(t0), 0.4);
    EXPECT_TRUE(impatient.done());
}

TEST_F(TableRoutinesTest, OpenConflictNoEndsTheProgram) {
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best exclusive"), "ok");
    user.answer(xbp::XBPMB_RET_NO);
    user.install();
    EXPECT_THROW(DBaufmachen("best", "", "S"), QuitProgram);
    EXPECT_TRUE(user.done());
}

TEST_F(TableRoutinesTest, RecordLockWaitsForTheOtherWorkstation) {
    openShared();
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best shared"), "ok");
    ASSERT_EQ(peer.send("lock 2"), "ok");
    current().goTo(2);
    auto t0 = Clock::now();
    EXPECT_FALSE(REC_LOCK(0.5));
    EXPECT_GE(secondsSince(t0), 0.5);
    ASSERT_EQ(peer.send("unlock"), "ok");
    EXPECT_TRUE(REC_LOCK(0.5));
    EXPECT_EQ(peer.send("lock 2"), "no");
}

TEST_F(TableRoutinesTest, AppendedRecordIsCurrentAndLockedAgainstTheOther) {
    openShared();
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best shared"), "ok");
    ASSERT_TRUE(ADD_REC(0.5));
    EXPECT_EQ(current().recNo(), 4u);
    EXPECT_EQ(peer.send("lock 4"), "no");
    Satzentsperren();
    EXPECT_EQ(peer.send("lock 4"), "ok");
    EXPECT_EQ(peer.send("append"), "ok 5");  // the other workstation sees the new record
}

TEST_F(TableRoutinesTest, LockWaitsBehindTheNoticeUntilGranted) {
    openShared();
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best shared"), "ok");
    ASSERT_EQ(peer.send("lock 2"), "ok");
    current().goTo(2);
    int notices = 0;
    auto notice = [&] {
        ++notices;
        EXPECT_EQ(noticeText(), "A C H T U N G !|Datensatz 2 ist z.Zt. gesperrt!");
    };
    user.check(notice).key(xbp::xbeK_ENTER);  // still locked: the notice comes again
    user.check(notice).check([&] { peer.send("unlock"); }).key(xbp::xbeK_ESC);
    user.install();
    EXPECT_TRUE(Satzsp());
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(peer.send("lock 2"), "no");
}

TEST_F(TableRoutinesTest, DeleteWaitsForTheLockOfTheOtherWorkstation) {
    openShared();
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best shared"), "ok");
    ASSERT_EQ(peer.send("lock 3"), "ok");
    current().goTo(3);
    bool deletedWhileHeld = true;
    user.check([&] {
        deletedWhileHeld = current().deleted();
        peer.send("unlock");
    });
    user.key(xbp::xbeK_ENTER);
    user.install();
    Satzdelete();
    EXPECT_FALSE(deletedWhileHeld);
    EXPECT_TRUE(current().deleted());
}

TEST_F(TableRoutinesTest, LockQuestionNoEndsTheProgram) {
    openShared();
    Peer peer(dir.path());
    ASSERT_EQ(peer.send("use best shared"), "ok");
    ASSERT_EQ(peer.send("lock 1"), "ok");
    current().goTo(1);
    user.answer(xbp::XBPMB_RET_NO);
    user.install();
    EXPECT_THROW(Satzsperren(), QuitProgram);
}

// Work copies that mark a record as edited (an order's invoice, its insurance entries): taken
// and erased only under their own locks, by desks stepped through named points, so that two
// desks never both take one, a desk's copy is never erased while it is in use, and a copy of
// which nothing can be told is never erased.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine_fixture.h"
#include "link_hook.h"
#include "lock_probe_hook.h"
#include "open_hook.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"
#include "stepped_station.h"

namespace zev::rdd {
namespace {

using test::EngineTest;
using test::SteppedStation;

constexpr const char* kCopy = "r_1042.dbf";
constexpr int kLong = 10000;  // ms: a station that says nothing for this long is stuck

// What a desk tells the test after its take.
constexpr char kTook = 't';
constexpr char kBusy = 'b';
constexpr char kUnknown = 'u';
// Asked after the take: does the copy's name still lead to the desk's file (as a save asks)?
constexpr char kAskStillNamed = 's';
constexpr char kQuit = 'q';

class WorkCopies : public EngineTest {
protected:
    static DbfStructure structure() {
        return DbfStructure::make({{"AUFTRNR", 'N', 6, 0}, {"TEXT", 'C', 20, 0}}, kCopy);
    }
    // A copy left by a desk that died in the invoice: there, held by nobody.
    static void leaveCopy() { DbfFile::create(kCopy, structure()); }

    // A desk opening the invoice: stops at the named point `arm` arms (if any), takes the copy
    // as the invoice editor does, tells how that went, then answers whether its copy's name
    // still leads to its file and holds the copy until the test ends it.
    static int desk(SteppedStation& me, const std::function<void(SteppedStation&)>& arm) {
        if (arm) arm(me);
        FileProbe found;
        const bool took = takeCopy([] { return workspace().area(1).useNew(kCopy, structure()); }, kCopy, found);
        me.reply(took ? kTook : found.is == FileProbe::Is::unknown ? kUnknown : kBusy);
        for (char c; (c = me.command()) != kQuit && c != SteppedStation::kGone;)
            if (c == kAskStillNamed) me.reply(workspace().area(1).stillNamed() ? 'y' : 'n');
        return 0;
    }
    // Armed at the moment a desk asked about the copy's holder or took its lock to erase it:
    // between its check and its erase.
    static void atItsEraseCheck(SteppedStation& me) {
        test::afterFirstOpenLockCallOn(kCopy, [&me] { me.point(); });
    }
    // Armed right before a desk gives its new, held copy the name: between its check that
    // there is none and its hold.
    static void beforeItNamesItsCopy(SteppedStation& me) {
        test::beforeNaming(kCopy, [&me] { me.point(); });
    }

    // The outcome of two desks: exactly one took the copy, and its name leads to that one's.
    static void expectOneTaker(SteppedStation& a, char aSaid, SteppedStation& b, char bSaid) {
        EXPECT_EQ((aSaid == kTook) + (bSaid == kTook), 1) << "a took: " << aSaid << ", b took: " << bSaid;
        EXPECT_TRUE(aSaid == kTook || aSaid == kBusy) << aSaid;
        EXPECT_TRUE(bSaid == kTook || bSaid == kBusy) << bSaid;
        SteppedStation& taker = aSaid == kTook ? a : b;
        taker.send(kAskStillNamed);
        EXPECT_EQ(taker.next(kLong), 'y') << "the taker's copy was erased or replaced under it";
        EXPECT_TRUE(isFileHeld(kCopy));
        for (SteppedStation* s : {&a, &b}) {
            s->send(kQuit);
            EXPECT_EQ(s->join(), 0);
        }
    }
};

// Desk B stopped between its look at a left copy and its erase, desk A stopped likewise or
// running through; released in every order: one of them takes the copy, the other is told
// it is edited, and nobody's copy is erased under it.
TEST_F(WorkCopies, TwoDesksNeverBothTakeALeftCopy) {
    enum class Order { bChecksThenATakesThenBGoesOn, bothCheckThenAGoesOnFirst, bothCheckThenBGoesOnFirst };
    for (Order order : {Order::bChecksThenATakesThenBGoesOn, Order::bothCheckThenAGoesOnFirst,
                        Order::bothCheckThenBGoesOnFirst}) {
        SCOPED_TRACE(static_cast<int>(order));
        std::filesystem::remove(kCopy);
        leaveCopy();
        SteppedStation b([](SteppedStation& me) { return desk(me, atItsEraseCheck); });
        ASSERT_EQ(b.next(kLong), SteppedStation::kAtPoint);
        const bool aStops = order != Order::bChecksThenATakesThenBGoesOn;
        SteppedStation a([aStops](SteppedStation& me) { return desk(me, aStops ? atItsEraseCheck : nullptr); });
        char aSaid = 0, bSaid = 0;
        if (aStops) {
            ASSERT_EQ(a.next(kLong), SteppedStation::kAtPoint);
        }
        if (!aStops) {
            aSaid = a.next(kLong);
            bSaid = b.go(kLong);
        } else if (order == Order::bothCheckThenBGoesOnFirst) {
            bSaid = b.go(kLong);
            aSaid = a.go(kLong);
        } else {
            aSaid = a.go(kLong);
            bSaid = b.go(kLong);
        }
        expectOneTaker(a, aSaid, b, bSaid);
        if (HasFailure()) return;
    }
}

// No copy there: desk A stopped after it found none and made its own, right before naming it;
// desk B takes the copy meanwhile, or after A went on. One of them has it, the other is told.
TEST_F(WorkCopies, ADeskHeldBeforeItNamesItsCopyNeverTakesAnothersName) {
    for (bool otherTakesMeanwhile : {true, false}) {
        SCOPED_TRACE(otherTakesMeanwhile ? "B takes while A waits" : "A goes on, then B");
        std::filesystem::remove(kCopy);
        SteppedStation a([](SteppedStation& me) { return desk(me, beforeItNamesItsCopy); });
        ASSERT_EQ(a.next(kLong), SteppedStation::kAtPoint);
        char aSaid = 0, bSaid = 0;
        if (otherTakesMeanwhile) {
            SteppedStation b([](SteppedStation& me) { return desk(me, {}); });
            bSaid = b.next(kLong);
            aSaid = a.go(kLong);
            expectOneTaker(a, aSaid, b, bSaid);
        } else {
            aSaid = a.go(kLong);
            SteppedStation b([](SteppedStation& me) { return desk(me, {}); });
            bSaid = b.next(kLong);
            expectOneTaker(a, aSaid, b, bSaid);
        }
        if (HasFailure()) return;
    }
}

// A copy whose name was erased and taken by another desk (past the locks, as an older program
// would): the desk that edited it finds its name no longer leads to its file before it stores.
TEST_F(WorkCopies, ASaveFindsItsCopysNameTakenAway) {
    ASSERT_TRUE(ws().area(1).useNew(kCopy, structure()));
    EXPECT_TRUE(ws().area(1).stillNamed());
    ASSERT_EQ(::unlink(kCopy), 0);
    EXPECT_FALSE(ws().area(1).stillNamed()) << "erased";
    DbfFile::create(kCopy, structure());
    EXPECT_FALSE(ws().area(1).stillNamed()) << "another desk's copy under its name";
    ws().area(1).close();
}

// A copy of which nothing can be told (this account may not open it, no descriptor left, the
// system answers no lock question, no plain file under the name) is never erased nor taken:
// the taker hears it is unknown, with the reason.
TEST_F(WorkCopies, ACopyThatCannotBeProbedIsNeverErased) {
    struct Case {
        const char* what;
        std::function<void()> make;  // makes the copy
        std::function<void()> fail;  // makes it unprobeable
        int err;
    };
    const std::vector<Case> cases = {
        {"another account's copy", leaveCopy, [] { test::opensFailFor(kCopy, EACCES); }, EACCES},
        {"no descriptor left", leaveCopy, [] { test::opensFailFor(kCopy, EMFILE); }, EMFILE},
        {"no lock question answered", leaveCopy, [] { test::lockQuestionsFailFor(kCopy); }, ENOLCK},
        {"a FIFO", [] { ASSERT_EQ(::mkfifo(kCopy, 0666), 0); }, [] {}, 0},
        {"a link", [] { ASSERT_EQ(::symlink("elsewhere.dbf", kCopy), 0); }, [] {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        std::filesystem::remove(kCopy, ec);
        c.make();
        c.fail();
        const FileProbe probed = probeFile(kCopy);
        EXPECT_EQ(probed.is, FileProbe::Is::unknown);
        EXPECT_EQ(probed.err, c.err);
        EXPECT_TRUE(isFileHeld(kCopy));
        EXPECT_FALSE(eraseIfNotHeld(kCopy));
        FileProbe found;
        EXPECT_FALSE(takeCopy([] { return workspace().area(1).useNew(kCopy, structure()); }, kCopy, found));
        EXPECT_EQ(found.is, FileProbe::Is::unknown);
        EXPECT_EQ(found.err, c.err);
        test::opensFailFor({}, 0);
        test::lockQuestionsFailFor({});
        struct stat st {};
        EXPECT_EQ(::lstat(kCopy, &st), 0) << "erased";
        if (HasFailure()) return;
    }
}

// A FIFO (or another file that is no plain file) under an engine name holds nothing up: a
// start that looks at the journals and erases what was left, and the look before a lock, end
// at once and leave it alone. Each such name is told once, however often it is met.
TEST_F(WorkCopies, AFifoUnderAnEngineNameHoldsNoStartUp) {
    const std::vector<std::string> names = {
        ".zevjournal-vm-4000000.new.Ab12Cd",  // a journal being made
        ".zevjournal-vm-4000000-1.jnl",       // a journal
        ".zevholds-vm-4000000.txt",           // a note of held locks, and its temporary file
        "..zevholds-vm-4000000.txt.Ab12Cd",
        ".zevrollback-vm-4000000-1.txt",  // a note of a rollback, and its temporary file
        "..zevrollback-vm-4000000-1.txt.Ab12Cd",
        kCopy,  // a work copy
    };
    for (const std::string& n : names) ASSERT_EQ(::mkfifo(n.c_str(), 0666), 0) << n;
    makeTable("t", {{"N", 'N', 3, 0}});
    test::ChildProcess start([](test::ChildProcess&) {
        ::alarm(20);  // a start that hangs ends here, and the test fails
        std::string told;
        setNoPlainFileHook([&](const std::string& path, unsigned mode) {
            told += std::filesystem::path(path).filename().string() + (S_ISFIFO(mode) ? " fifo\n" : " other\n");
        });
        for (int again = 0; again < 2; ++again) {
            rollBackLeftJournals(".");
            eraseIfNotHeld(kCopy);
            ws().use(true, "t", "", true);
            area().append();
            ws().closeAll();
        }
        setNoPlainFileHook({});
        test::writeFile("told", told);
        return 0;
    });
    EXPECT_EQ(start.join(), 0);
    const std::string told = test::readFile("told");
    for (const std::string& n : names) {
        struct stat st {};
        EXPECT_TRUE(::lstat(n.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << n << " erased";
        size_t times = 0;
        for (size_t at = 0; (at = told.find(n + " fifo\n", at)) != std::string::npos; ++at)
            if (at == 0 || told[at - 1] == '\n') ++times;
        EXPECT_EQ(times, 1u) << n << " told " << times << " times:\n" << told;
    }
}

// A copy rebuilt in place (a line inserted packs it into a new file renamed over its name)
// never takes the name away from a file it no longer leads to: another desk's copy stays.
TEST_F(WorkCopies, ARebuiltCopyNeverTakesAnotherDesksName) {
    ASSERT_TRUE(ws().area(1).useNew(kCopy, structure()));
    ws().area(1).append();
    ASSERT_EQ(::unlink(kCopy), 0);  // erased past the locks
    DbfFile::create(kCopy, structure());
    const std::string others = test::readFile(kCopy);
    try {
        ws().area(1).zap();
        ADD_FAILURE() << "rebuilt over another file's name";
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().subCode, kNameTakenAway);
    }
    EXPECT_EQ(test::readFile(kCopy), others) << "the other desk's copy was replaced";
    EXPECT_FALSE(ws().area(1).stillNamed());
    ws().area(1).close();
}

}  // namespace
}  // namespace zev::rdd

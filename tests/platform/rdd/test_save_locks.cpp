// The locks of saves and reads of two workstations on one table: the order a save takes a
// table's locks in, the turns two saving desks take at its append lock, and reads of an
// index that two browsing desks make at once. Run under the share model too.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "child_process.h"
#include "engine_fixture.h"
#include "lock_probe_hook.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rdd/station_waits.h"
#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "stepped_station.h"

namespace zev::rdd {
namespace {

using test::ChildProcess;

// Every wait for another workstation is given up at once: a test that must never wait fails
// with kWaitCancelled where it would.
class NeverWait : public WaitHooks {
public:
    NeverWait() { setWaitHooks(this); }
    ~NeverWait() override { setWaitHooks(nullptr); }
    bool waiting(const StationWait&, std::chrono::milliseconds) override { return false; }
};

// A clerk who answers No when asked whether to wait on (after the station wait's bound).
class WaitNoLonger : public WaitHooks {
public:
    WaitNoLonger() { setWaitHooks(this); }
    ~WaitNoLonger() override { setWaitHooks(nullptr); }
    bool waitAgain(const StationWait&) override { return false; }
};

class SaveLocks : public test::EngineTest {
protected:
    // auftr (NR, TEXT memo) with `rows` records and its index auftrn on NR, for shared use.
    void makeOrders(int rows) {
        std::vector<std::vector<Value>> values;
        for (int i = 1; i <= rows; ++i) values.push_back({Value(double(i)), Value("Zeile " + std::to_string(i))});
        makeTable("auftr", {{"NR", 'N', 6, 0}, {"TEXT", 'M', 10, 0}}, values);
        ws().use(true, "auftr", "", false);
        area().createIndex("auftrn", "nr");
        ws().closeAll();
        settings().exclusive = false;
    }
    static int subCodeOf(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const RtError& e) {
            return e.info().subCode;
        }
        return 0;
    }
};

// A save takes a table's append lock ahead of its memo and index locks (journal.h, rule 20):
// a lock of the memo or index file taken first is an engine error, raised before anything is
// locked; behind the append lock both are granted. Outside a save nothing is asked.
TEST_F(SaveLocks, AMemoOrIndexLockTakenAheadOfItsTablesAppendLockFailsTheSave) {
    makeOrders(3);
    auto table = DbfFile::open("auftr.dbf", {true, false});
    auto index = NtxFile::open("auftrn.ntx", true, false);
    index->handle().belongsTo(table->handle());
    {
        Transaction save("Rechnung");
        EXPECT_EQ(subCodeOf([&] { index->lock(); }), journal::kLockOrder) << "an index lock first";
        EXPECT_EQ(subCodeOf([&] { table->memo()->write(std::string(600, 'x'), 0); }), journal::kLockOrder)
            << "a memo lock first";
        table->lockAppendAheadInSave();
        EXPECT_EQ(subCodeOf([&] {
                      index->lock();
                      index->unlock();
                      table->memo()->write(std::string(600, 'y'), 0);
                  }),
                  0)
            << "behind the append lock";
        EXPECT_EQ(subCodeOf([&] { index->lockToRead(); }), 0) << "a read is no change";
        index->unlock();
    }
    EXPECT_EQ(subCodeOf([&] {
                  index->lock();
                  index->unlock();
              }),
              0)
        << "outside a save";
}

// A desk that waits for a lock lets another desk, stopped in its own wait for that lock (a
// stepped station), try again: at its first round, and again at each while that one still says
// it waits. So the other desk tries again only once this one has asked for the lock.
class LetsTheOtherTryWhenItWaits : public WaitHooks {
public:
    explicit LetsTheOtherTryWhenItWaits(test::SteppedStation& other) : other_(other) { setWaitHooks(this); }
    ~LetsTheOtherTryWhenItWaits() override { setWaitHooks(nullptr); }
    bool waiting(const StationWait&, std::chrono::milliseconds) override {
        if (!waited_ || other_.next(0) == test::SteppedStation::kWaiting) other_.send('g');
        waited_ = true;
        return true;
    }
    bool waited() const { return waited_; }

private:
    test::SteppedStation& other_;
    bool waited_ = false;
};

// Lets a stepped desk still stopped in its wait go on to its end; its exit code.
int runsToItsEnd(test::SteppedStation& desk, bool stopped) {
    for (char at = stopped ? test::SteppedStation::kWaiting : test::SteppedStation::kGone;
         at == test::SteppedStation::kWaiting;)
        at = desk.go(test::SteppedStation::kLong);
    return desk.join();
}

// Two desks saving back to back into one table: a save that waits for the table's append lock
// gets it after the save in progress, before the desk that held it takes it for its next save
// (however quickly that one asks again). Stepped as the read below.
TEST_F(SaveLocks, ASaveWaitingForTheAppendLockGoesBeforeTheHoldersNextSave) {
    using test::SteppedStation;
    makeOrders(3);
    SteppedStation waiter([](SteppedStation& me) {
        auto table = DbfFile::open("auftr.dbf", {true, false});
        test::WaitsTold told(me);
        me.point();  // the other desk's save holds the append lock
        Transaction save("Zweite");
        table->lockAppendAheadInSave();
        test::writeFile("granted", "waiter");
        save.commit();
        return 0;
    });
    ASSERT_EQ(waiter.next(SteppedStation::kLong), SteppedStation::kAtPoint);
    auto table = DbfFile::open("auftr.dbf", {true, false});
    {
        Transaction first("Erste");
        table->lockAppendAheadInSave();
        EXPECT_EQ(waiter.go(SteppedStation::kLong), SteppedStation::kWaiting) << "the other save waits";
        first.commit();
    }
    bool waited = false;
    {
        LetsTheOtherTryWhenItWaits hooks(waiter);
        Transaction next("Dritte");
        table->lockAppendAheadInSave();
        EXPECT_TRUE(std::filesystem::exists("granted")) << "the waiting save went first";
        next.commit();
        waited = hooks.waited();
    }
    EXPECT_TRUE(waited) << "the next save waited for the other";
    EXPECT_EQ(runsToItsEnd(waiter, !waited), 0);
}

// Whether another desk waits its turn at the append lock cannot be asked (the system answers
// no lock question about the table): others count as waiting, so the save takes its turn after
// them and stores. Where the system takes no lock of the table at all, the save is told at
// once, "Sperre nicht möglich", and stores nothing: it never waits for a turn it cannot take.
TEST_F(SaveLocks, AWriterWhoseTurnCannotBeAskedStillSavesInTurnOrIsTold) {
    makeOrders(3);
    NeverWait never;
    for (const bool locksFailToo : {false, true}) {
        SCOPED_TRACE(locksFailToo ? "no lock of the table taken at all" : "no lock question answered");
        auto table = DbfFile::open("auftr.dbf", {true, false});
        const uint32_t before = table->refreshRecordCount();
        locksFailToo ? test::lockCallsFailFor("auftr.dbf") : test::lockQuestionsFailFor("auftr.dbf");
        const int code = subCodeOf([&] {
            Transaction save("Rechnung");
            table->lockAppendAheadInSave();
            table->appendRecord((std::string(" ") + std::string(6, ' ') + std::string(10, ' ')).c_str(), false);
            save.commit();
        });
        test::lockQuestionsFailFor("");
        EXPECT_EQ(code, locksFailToo ? 1038 : 0);
        EXPECT_EQ(table->refreshRecordCount(), before + (locksFailToo ? 0 : 1));
    }
}

// A desk browsing while another saves back to back: a read that waits for the index lock gets
// it after the save in progress, before the saving desk takes it for its next save (however
// quickly that one asks again). Stepped: the reading desk stops between two tries of its wait
// (where a busy machine or a network client that polls may hold a waiter up) while the saving
// desk ends its save and asks for the lock of its next one; it tries again only once that
// desk says it waits. A read that did not keep its place in the meantime finds the lock taken.
TEST_F(SaveLocks, AReadWaitingForTheIndexLockGoesBeforeTheHoldersNextSave) {
    using test::SteppedStation;
    makeOrders(3);
    SteppedStation reader([](SteppedStation& me) {
        auto index = NtxFile::open("auftrn.ntx", true, false);
        test::WaitsTold told(me);
        me.point();  // the other desk's save holds the index lock
        index->lockToRead();
        test::writeFile("granted", "reader");
        index->unlock();
        return 0;
    });
    ASSERT_EQ(reader.next(SteppedStation::kLong), SteppedStation::kAtPoint);
    auto table = DbfFile::open("auftr.dbf", {true, false});
    auto index = NtxFile::open("auftrn.ntx", true, false);
    index->handle().belongsTo(table->handle());
    auto saveHoldingTheIndex = [&](const char* name, const std::function<void()>& inside) {
        Transaction save(name);
        table->lockAppendAheadInSave();
        index->lock();
        inside();
        index->unlock();
        save.commit();
    };
    saveHoldingTheIndex("Erste", [&] {
        EXPECT_EQ(reader.go(SteppedStation::kLong), SteppedStation::kWaiting) << "the read waits for the save";
    });
    bool waited = false;
    {
        LetsTheOtherTryWhenItWaits hooks(reader);
        saveHoldingTheIndex("Zweite",
                            [&] { EXPECT_TRUE(std::filesystem::exists("granted")) << "the waiting read went first"; });
        waited = hooks.waited();
    }
    EXPECT_TRUE(waited) << "the next save waited for the read";
    EXPECT_EQ(runsToItsEnd(reader, !waited), 0);
}

// Two desks browse one index at once: a read takes the index lock shared, so neither waits for
// the other; a change still waits for the reader.
TEST_F(SaveLocks, TwoDesksReadAnIndexAtOnce) {
    makeOrders(40);
    ChildProcess reader([&](ChildProcess& me) {
        auto index = NtxFile::open("auftrn.ntx", true, false);
        index->lockToRead();
        me.handOver();  // the other desk browses while this one reads
        index->unlock();
        return 0;
    });
    reader.wait();
    NeverWait never;
    ws().use(false, "auftr");
    area().orderListAdd("auftrn");
    int rows = 0;
    EXPECT_EQ(subCodeOf([&] {
                  for (area().goTop(); !area().eof(); area().skip(1)) ++rows;
                  area().seek(Value(20.0), false);
              }),
              0)
        << "browsed beside the other reader";
    EXPECT_EQ(rows, 40);
    EXPECT_EQ(area().fieldGet(1).n(), 20.0);
    auto index = NtxFile::open("auftrn.ntx", true, false);
    EXPECT_EQ(subCodeOf([&] { index->lock(); }), kWaitCancelled) << "a change waits for the reader";
    reader.signal();
    EXPECT_EQ(reader.join(), 0);
}

// A desk browses in index order while another appends a record whose key comes next: the
// browse takes it, though the record was appended after the browse's step began (a record
// the index names is in the table by then). The other desk appends while the browse tests
// the record before it (its filter).
TEST_F(SaveLocks, ABrowseTakesARecordAnotherDeskAppendedWhileItStepped) {
    makeTable("auftr", {{"NR", 'N', 6, 0}}, {{Value(10.0)}, {Value(20.0)}, {Value(30.0)}, {Value(40.0)}});
    ws().use(true, "auftr", "", false);
    area().createIndex("auftrn", "nr");
    ws().closeAll();
    settings().exclusive = false;
    ChildProcess other([&](ChildProcess& me) {
        ws().use(false, "auftr");
        area().orderListAdd("auftrn");
        me.wait();
        if (!area().append()) return 1;
        area().gather({Value(25.0)});
        ws().closeAll();
        me.signal();
        return 0;
    });
    ws().use(false, "auftr");
    area().orderListAdd("auftrn");
    bool appended = false;
    area().setFilter(makeBlock([&](Args&) {
                         if (appended || area().fieldGet(1).n() != 20.0) return Value(true);
                         appended = true;
                         other.handOver();
                         return Value(false);
                     }),
                     "");
    area().goTop();
    area().skip(1);
    EXPECT_TRUE(appended);
    EXPECT_EQ(area().fieldGet(1).n(), 25.0) << "the record appended meanwhile is browsed";
    EXPECT_EQ(area().recNo(), 5u);
    EXPECT_EQ(other.join(), 0);
}

// Two saves that take the append locks of two tables in opposite orders (an order copied
// while a batch is posted) would each wait for the other until a clerk gave up: one of them
// finds the circle and gives way before a clerk is asked (its save rolled back, told as a
// cancelled wait that names the other workstation), and the other save goes on. So also
// where the file system cannot tell whether the notes of the saves' locks are held (a lock
// service that does not answer): a note then counts as held.
TEST_F(SaveLocks, TwoSavesWaitingForEachOthersLocksDoNotWaitForever) {
    makeOrders(3);
    makeTable("best", {{"NR", 'N', 6, 0}}, {{Value(1.0)}});
    settings().exclusive = false;
    rollBackLeftJournals(".");
    auto gaveWay = [](const std::function<void()>& lock) {
        try {
            lock();
        } catch (const RtError& e) {
            if (e.info().subCode != kWaitCancelled) return 3;
            const std::string text = e.info().description;
            return text.find("aufgegeben") != std::string::npos && text.find("Arbeitsplatz") != std::string::npos ? 1 : 2;
        }
        return 0;
    };
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "whether a note is held is told" : "whether a note is held cannot be told");
        test::lockQuestionsFailFor(told ? "" : ".zevholds-");
        ChildProcess other([&](ChildProcess& me) {
            WaitNoLonger no;
            auto orders = DbfFile::open("auftr.dbf", {true, false});
            auto cases = DbfFile::open("best.dbf", {true, false});
            me.wait();  // the other save holds auftr's append lock
            Transaction save("Buchung");
            cases->lockAppendAheadInSave();
            me.signal();
            const int rc = gaveWay([&] { orders->lockAppendAheadInSave(); });
            if (rc == 0) save.commit();
            return rc == 0 ? 0 : 10 + rc;
        });
        WaitNoLonger no;
        auto orders = DbfFile::open("auftr.dbf", {true, false});
        auto cases = DbfFile::open("best.dbf", {true, false});
        const auto start = std::chrono::steady_clock::now();
        int rc = 0;
        {
            Transaction save("Kopie");
            orders->lockAppendAheadInSave();
            other.handOver();  // the other save holds best's append lock and asks for auftr's
            rc = gaveWay([&] { cases->lockAppendAheadInSave(); });
            if (rc == 0) save.commit();
        }
        const int otherRc = other.join();
        test::lockQuestionsFailFor("");
        EXPECT_TRUE((rc == 0 && otherRc == 11) || (rc == 1 && otherRc == 0))
            << "one gives way, told why, the other goes on: " << rc << " " << otherRc;
        EXPECT_LT(std::chrono::steady_clock::now() - start, stationWaitBound()) << "neither waited for a clerk";
    }
}

}  // namespace
}  // namespace zev::rdd

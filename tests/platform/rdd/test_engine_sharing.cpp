// Engine behaviour between workstations and around records: locks and appends of two
// processes on one directory, index upkeep, notifications, pack/zap/copy/append safety.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "child_process.h"
#include "engine_fixture.h"
#include "read_hook.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rt/error.h"
#include "platform/rt/object.h"

namespace zev::rdd {
namespace {

using test::ChildProcess;
using test::EngineTest;

Value n(double v) { return Value(v); }

// Every entry of an order, read straight from its file.
// Equal keys keep their insertion order in an index, so entries are compared sorted.
std::vector<std::pair<std::string, uint32_t>> indexEntries(const std::string& file) {
    auto f = NtxFile::open(file, true, true);
    f->lock();
    auto e = f->entries();
    f->unlock();
    std::sort(e.begin(), e.end());
    return e;
}

// What the index of key NAME C(4) must hold for the table's current records.
std::vector<std::pair<std::string, uint32_t>> expectedEntries(WorkArea& a) {
    std::vector<std::pair<std::string, uint32_t>> want;
    for (uint32_t r = 1; r <= a.lastRec(); ++r) {
        a.goTo(r);
        want.emplace_back(a.fieldGet(1).str(), r);
    }
    std::sort(want.begin(), want.end());
    return want;
}

TEST_F(EngineTest, IndexesFollowAppendsChangesAndDeletes) {
    makeTable("t", {{"NAME", 'C', 4, 0}, {"N", 'N', 5, 0}});
    ws().use(false, "t");
    area().createIndex("tname", "name");
    area().createIndex("tn", "n");
    std::mt19937 rng(3);
    for (int step = 0; step < 600; ++step) {
        int op = static_cast<int>(rng() % 4);
        if (op < 2 || area().lastRec() == 0) {
            ASSERT_TRUE(area().append());
            area().fieldPut(1, Value("K" + std::to_string(rng() % 50)));
            area().fieldPut(2, n(static_cast<double>(rng() % 100)));
        } else {
            area().goTo(1 + rng() % area().lastRec());
            if (op == 2)
                area().fieldPut(1, Value("K" + std::to_string(rng() % 50)));
            else
                area().deleteRecord();
        }
    }
    ASSERT_EQ(indexEntries("tname.ntx"), expectedEntries(area()));
    // The order by N: walking it gives non-decreasing numbers and every record once.
    area().setOrder(2);
    double last = -1;
    uint32_t count = 0;
    for (area().goTop(); !area().eof(); area().skip(1), ++count) {
        EXPECT_GE(area().fieldGet(2).n(), last);
        last = area().fieldGet(2).n();
    }
    EXPECT_EQ(count, area().lastRec()) << "deleted records stay indexed (SET DELETED off)";
    // The controlling order moves the pointer with a changed key.
    area().setOrder(1);
    area().goTop();
    area().fieldPut(1, Value("ZZZZ"));
    area().skip(1);
    EXPECT_TRUE(area().eof()) << "the record moved to the end of the order";
}

TEST_F(EngineTest, PackRemovesDeletedRecordsAndRebuildsIndexes) {
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back({Value("K" + std::to_string(100 - i)), Value("Notiz " + std::to_string(i))});
    makeTable("p", {{"NAME", 'C', 4, 0}, {"NOTIZ", 'M', 10, 0}}, rows);
    ws().use(false, "p");
    area().createIndex("pname", "name");
    for (uint32_t r = 1; r <= 30; r += 3) {
        area().goTo(r);
        area().deleteRecord();
    }
    area().pack();
    EXPECT_EQ(area().lastRec(), 20u);
    EXPECT_EQ(area().recNo(), 20u) << "top of the name order: the last record";
    area().goTo(1);
    EXPECT_EQ(ev("notiz").str(), "Notiz 2") << "records behind a packed one move up, memos follow";
    EXPECT_EQ(indexEntries("pname.ntx"), expectedEntries(area()));
    EXPECT_EQ(test::run("ls -A"), "p.dbf\np.dbt\npname.ntx\n") << "no temporary file left";
    area().zap();
    EXPECT_EQ(area().lastRec(), 0u);
    EXPECT_TRUE(indexEntries("pname.ntx").empty());
    area().close();
    settings().exclusive = false;
    ws().use(false, "p");
    for (const char* op : {"__DbPack()", "__DbZap()"}) {
        try {
            ev(op);
            ADD_FAILURE() << op << " on a shared table";
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().subCode, 1023) << op;
        }
    }
}

TEST_F(EngineTest, AFailedIndexBuildLeavesTheOldFileWhole) {
    makeTable("f", {{"NAME", 'C', 4, 0}, {"N", 'N', 3, 0}}, {{Value("a"), n(1)}, {Value("b"), n(0)}});
    ws().use(false, "f");
    area().createIndex("fidx", "name");
    std::string before = test::readFile("fidx.ntx");
    vars::assign("nDiv", n(0));
    try {
        // evaluates on the current record first, then fails on record 2 (array index 0)
        area().createIndex("fidx", "{'x'}[n]");
        FAIL() << "key that cannot be evaluated";
    } catch (const RtError& e) {
        EXPECT_NE(e.info().fileName.find("fidx.ntx"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::readFile("fidx.ntx"), before);
    EXPECT_EQ(test::run("ls -A"), "f.dbf\nfidx.ntx\n");
    // An index file whose key names a function nobody has: error naming the file.
    NtxBuilder b(4);
    b.write("bad.ntx", NtxHeader::make(4, 0, "NOSUCHFN(NAME)", false));
    try {
        area().orderListAdd("bad");
        FAIL();
    } catch (const RtError& e) {
        EXPECT_NE(e.info().fileName.find("bad.ntx"), std::string::npos);
    }
}

TEST_F(EngineTest, CopyToAndAppendFromKeepOrderConditionAndMemos) {
    makeTable("src", {{"NAME", 'C', 6, 0}, {"BETRAG", 'N', 7, 2}, {"NOTIZ", 'M', 10, 0}},
              {{Value("Cora"), n(3), Value("drei")},
               {Value("Anna"), n(1), Value("eins")},
               {Value("Bert"), n(2), Value("")},
               {Value("Dora"), n(4), Value("vier")}});
    ws().use(false, "src");
    area().createIndex("srcname", "name");
    settings().deleted = true;
    area().goTo(4);
    area().deleteRecord();
    ev("__DbCopy('ziel', , {|| betrag < 3})");
    EXPECT_TRUE(area().eof());
    ev("__DbCopyStruct('leer', {'name', 'notiz'})");
    ws().select(2);
    ws().use(false, "ziel");
    EXPECT_EQ(area().lastRec(), 2u);
    EXPECT_EQ(ev("name").str(), "Anna  ") << "copied in the controlling order";
    EXPECT_EQ(ev("notiz").str(), "eins");
    ws().use(false, "leer");
    EXPECT_EQ(area().fieldCount(), 2);
    EXPECT_EQ(area().lastRec(), 0u);
    // Append from: fields by name, C cut to width, memos copied, deleted records left out.
    DbfFile::create("kurz.dbf", DbfStructure::make({{"NAME", 'C', 3, 0}, {"NOTIZ", 'M', 10, 0}, {"X", 'N', 2, 0}}, "kurz.dbf"));
    ws().use(false, "kurz");
    area().createIndex("kurz", "name");
    ev("__DbApp('src')");
    EXPECT_EQ(area().lastRec(), 3u);
    std::vector<std::string> names;
    for (area().goTop(); !area().eof(); area().skip(1)) names.push_back(ev("name + '/' + notiz").str());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann/eins", "Ber/", "Cor/drei"}));
}

// A client that records the notifications and where the pointer stood at each.
class Client : public Object {
public:
    const ClassDesc& classDesc() const override {
        static ClassDesc d = [] {
            ClassDesc c("TestClient");
            c.method("notify", [](Object& o, Args& a) {
                auto& self = static_cast<Client&>(o);
                self.seen.emplace_back(static_cast<int>(a[1].n()), workspace().current().recNo());
                if (self.onNotify) self.onNotify();
                return Value(o.self());
            });
            return c;
        }();
        return d;
    }
    std::vector<std::pair<int, uint32_t>> seen;  // (code, record at that moment)
    std::function<void()> onNotify;
};

TEST_F(EngineTest, NotificationsArriveInsideEachMove) {
    makeTable("n", {{"A", 'N', 3, 0}}, {{n(1)}, {n(2)}, {n(3)}});
    auto client = std::make_shared<Client>();
    ws().use(false, "n");
    area().notifier().add(client);
    area().notifier().add(client);  // a second registration changes nothing
    area().goTo(2);
    area().skip(1);
    area().skip(0);
    area().goTop();
    area().goBottom();
    area().createIndex("na", "a");
    area().seek(n(2), false);
    area().append();
    using Seen = std::vector<std::pair<int, uint32_t>>;
    EXPECT_EQ(client->seen, (Seen{{8, 1}, {9, 2}, {8, 2}, {9, 3}, {8, 3}, {9, 3}, {8, 3}, {9, 1}, {8, 1},
                                  {9, 3}, {8, 3}, {9, 1}, {8, 1}, {9, 2}, {8, 2}, {9, 4}}));
    // Suspend and resume nest; reset switches them on at once.
    client->seen.clear();
    area().notifier().suspend();
    area().notifier().suspend();
    area().notifier().resume();
    area().goTop();
    EXPECT_TRUE(client->seen.empty());
    area().notifier().resume();
    area().goTop();
    EXPECT_EQ(client->seen.size(), 2u);
    ev("DbSuspendNotifications()");
    ev("DbSuspendNotifications()");
    ev("DbResetNotifications()");
    area().goTop();
    EXPECT_EQ(client->seen.size(), 4u);
    // Registration belongs to the area: a new table in it keeps the clients.
    area().close();
    ws().use(false, "n");
    vars::assign("oC", Value(ObjectPtr(std::make_shared<Client>())));
    ev("DbRegisterClient(oC)");
    EXPECT_EQ(ev("Len(DbClientList())").n(), 2);
    // A client may leave while it is told.
    client->onNotify = [&] { workspace().current().notifier().remove(client); };
    area().skip(1);
    EXPECT_EQ(client->seen.size(), 5u);
    area().skip(1);
    EXPECT_EQ(client->seen.size(), 5u);
    EXPECT_EQ(ev("Len(DbClientList())").n(), 1);
}

// Child-side checks report the number of the first failed check as exit code.
#define CHILD_CHECK(code, cond) \
    if (!(cond)) return code

// What a workstation decides by a shared table's size (its last record, where the next record
// goes) it decides after a lock of that table, which makes a network client learn the size
// afresh: another workstation appended since this one opened the table, and its client may
// still hold the size of the open (NFS: for up to a minute). Run under the share model too.
TEST_F(EngineTest, ATablesSizeIsLearntUnderALockOfThatTable) {
    makeTable("best", {{"NAME", 'C', 4, 0}, {"N", 'N', 5, 0}}, {{Value("A"), n(1)}, {Value("B"), n(2)}});
    settings().exclusive = false;
    const struct Case {
        const char* what;
        std::function<uint32_t()> decide;  // the record number decided on
    } cases[] = {
        {"the last record", [] { return area().lastRec(); }},
        {"the bottom gone to", [] {
             area().goBottom();
             return area().recNo();
         }},
        {"a record appended", [] {
             if (!area().append()) return 0u;
             area().fieldPut(1, Value("P"));
             area().unlock();
             return area().recNo();
         }},
    };
    uint32_t records = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ws().closeAll();
        ws().use(false, "best");
        ASSERT_EQ(area().lastRec(), records);
        ChildProcess other([&](ChildProcess&) {
            ws().closeAll();
            ws().use(false, "best");
            for (int i = 0; i < 3; ++i) {
                CHILD_CHECK(10, area().append());
                area().fieldPut(1, Value("C"));
                area().unlock();
            }
            ws().closeAll();
            return 0;
        });
        ASSERT_EQ(other.join(), 0);
        records += 3;
        const uint32_t decided = c.decide();
        const bool appended = std::string(c.what) == "a record appended";
        if (appended) ++records;
        EXPECT_EQ(decided, records) << "the other workstation's records are counted";
        area().goTo(records - (appended ? 1 : 0));
        EXPECT_EQ(area().fieldGet(1).str(), "C   ") << "and kept";
    }
}

// A shared open reads the table's header after the size a network client learnt at the open:
// another workstation that appends in between (its record counted in the header the open
// reads) must not make the table look shorter than its header says. Proves something only
// under the share model, whose client knows a file's size as its open or last lock of it
// learnt it; run there too.
TEST_F(EngineTest, ASharedOpenCountsARecordAppendedBeforeItReadTheHeader) {
    makeTable("best", {{"NAME", 'C', 4, 0}, {"N", 'N', 5, 0}}, {{Value("A"), n(1)}, {Value("B"), n(2)}});
    settings().exclusive = false;
    ChildProcess other([&](ChildProcess& me) {
        me.wait();  // the parent has opened the table and is about to read its header
        ws().closeAll();
        ws().use(false, "best");
        CHILD_CHECK(10, area().append());
        area().fieldPut(1, Value("C"));
        area().unlock();
        ws().closeAll();
        me.signal();
        return 0;
    });
    test::beforeFirstReadOf("best.dbf", [&] { other.handOver(); });
    ASSERT_NO_THROW(ws().use(false, "best")) << "the header counts no record the table lacks";
    test::beforeFirstReadOf({}, {});
    ASSERT_EQ(other.join(), 0);
    EXPECT_EQ(area().lastRec(), 3u);
    area().goTo(3);
    EXPECT_EQ(area().fieldGet(1).str(), "C   ");
}

TEST_F(EngineTest, TwoWorkstationsShareOneDirectory) {
    makeTable("best", {{"NAME", 'C', 4, 0}, {"N", 'N', 5, 0}});
    ws().use(false, "best");
    area().createIndex("bname", "name");
    area().close();
    settings().exclusive = false;
    const int each = 150;
    auto openShared = [] {
        ws().closeAll();
        settings().exclusive = false;
        ws().use(false, "best");
        area().orderListAdd("bname");
    };
    auto appendMany = [&](const std::string& tag) {
        for (int i = 0; i < each; ++i) {
            while (!area().append()) {
            }
            area().fieldPut(1, Value(tag + std::to_string(i % 30)));
            area().fieldPut(2, n(i));
            area().unlock();
        }
    };
    ChildProcess child([&](ChildProcess& me) {
        openShared();
        appendMany("C");
        me.handOver();  // parent: counts and index after both appended; locks record 1
        CHILD_CHECK(10, !area().lockRecord(1));
        CHILD_CHECK(11, !area().lockFile());
        CHILD_CHECK(12, area().lockRecord(2));
        me.handOver();  // parent: record 2 is held here
        area().goTo(3);
        try {
            area().fieldPut(1, Value("X"));
            return 13;
        } catch (const RtError& e) {
            CHILD_CHECK(14, e.info().subCode == 1022);
        }
        CHILD_CHECK(15, area().rlock());
        area().fieldPut(1, Value("AAAA"));
        area().unlock();
        me.handOver();  // parent: sees the change, tries the exclusive open
        ws().closeAll();
        me.signal();
        return 0;
    });
    openShared();
    appendMany("P");
    child.wait();
    EXPECT_EQ(area().lastRec(), 2u * each) << "appends of the other workstation are seen";
    EXPECT_EQ(indexEntries("bname.ntx"), expectedEntries(area()));
    EXPECT_TRUE(area().seek(Value("C7"), false));
    area().goTo(1);
    ASSERT_TRUE(area().rlock());
    child.handOver();
    EXPECT_FALSE(area().lockRecord(2)) << "held by the other workstation";
    EXPECT_TRUE(area().holdsLock());
    child.handOver();
    area().goTo(3);
    EXPECT_EQ(area().fieldGet(1).str(), "AAAA") << "a change of the other workstation is read";
    area().goTop();
    EXPECT_EQ(area().recNo(), 3u) << "and its index change is seen";
    area().close();
    EXPECT_FALSE(ws().use(false, "best", "", false)) << "exclusive open while the other has it";
    EXPECT_TRUE(ws().netErr());
    child.handOver();
    EXPECT_EQ(child.join(), 0);
    EXPECT_TRUE(ws().use(false, "best", "", false));
}

// FErase refuses a table while another workstation has it open (shared or exclusive) and
// keeps it; once that one closed it, and for files nobody holds, it erases.
TEST_F(EngineTest, EraseIsRefusedWhileAnotherProcessHoldsTheTable) {
    makeTable("r_1234", {{"NAME", 'C', 4, 0}});
    makeTable("v_1234", {{"NAME", 'C', 4, 0}});
    std::ofstream("notiz.txt") << "frei";
    ChildProcess child([&](ChildProcess& me) {
        CHILD_CHECK(10, ws().use(true, "r_1234", "", true));
        CHILD_CHECK(11, ws().use(true, "v_1234", "", false));
        me.handOver();  // parent: tries to erase while both are open here
        ws().closeAll();
        me.signal();
        return 0;
    });
    child.wait();
    EXPECT_EQ(ev("FErase(\"R_1234.DBF\")").n(), -1) << "open shared by the other";
    EXPECT_EQ(ev("FErase(\"v_1234.dbf\")").n(), -1) << "open exclusively by the other";
    EXPECT_TRUE(std::filesystem::exists("r_1234.dbf"));
    EXPECT_TRUE(std::filesystem::exists("v_1234.dbf"));
    EXPECT_EQ(ev("FErase(\"notiz.txt\")").n(), 0);
    EXPECT_FALSE(std::filesystem::exists("notiz.txt"));
    child.handOver();
    EXPECT_EQ(child.join(), 0);
    EXPECT_EQ(ev("FErase(\"R_1234.DBF\")").n(), 0);
    EXPECT_EQ(ev("FErase(\"../v_1234.dbf\")").n(), 0) << "the base name in the working directory";
    EXPECT_FALSE(std::filesystem::exists("r_1234.dbf"));
    EXPECT_FALSE(std::filesystem::exists("v_1234.dbf"));
    EXPECT_EQ(ev("FErase(\"r_1234.dbf\")").n(), -1) << "no such file";
}

}  // namespace
}  // namespace zev::rdd

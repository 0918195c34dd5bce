// Locks between processes on one directory: record and file locks on the classic offsets,
// open-file-description semantics, concurrent appends, exclusive opens.
#include <gtest/gtest.h>

#include "child_process.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/lock_offsets.h"
#include "rdd_test_util.h"

namespace zev::rdd {
namespace {

using test::ChildProcess;
using test::TempDir;

std::string makeTable(const TempDir& d, int records) {
    std::string path = d.file("l.dbf");
    auto s = DbfStructure::make({{"N", 'N', 6, 0}, {"T", 'C', 10, 0}}, path);
    DbfFile::create(path, s);
    auto t = DbfFile::open(path, {});
    std::string r = s.blankRecord();
    for (int i = 0; i < records; ++i) t->appendRecord(r.data(), false);
    return path;
}

TEST(Locks, RecordAndFileLocksConflictBetweenProcesses) {
    TempDir d;
    std::string path = makeTable(d, 5);
    ChildProcess child([&](ChildProcess& me) {
        auto t = DbfFile::open(path, {true, false});
        if (!t->lockRecord(3)) return 10;
        me.handOver();  // parent checks while record 3 is locked
        t->unlockRecord(3);
        if (!t->lockFile()) return 11;
        me.handOver();  // parent checks while the file is locked
        t->unlockFile();
        me.handOver();  // parent checks after the unlock; then the child ends holding nothing
        return 0;
    });
    auto t = DbfFile::open(path, {true, false});
    child.wait();
    EXPECT_FALSE(t->lockRecord(3));
    EXPECT_TRUE(t->lockRecord(4)) << "other records stay free";
    EXPECT_FALSE(t->lockFile()) << "a file lock conflicts with a foreign record lock";
    t->unlockRecord(4);
    child.handOver();
    EXPECT_FALSE(t->lockRecord(1));
    EXPECT_FALSE(t->lockRecord(5));
    child.handOver();
    EXPECT_TRUE(t->lockRecord(3));
    child.signal();
    EXPECT_EQ(child.join(), 0);
}

TEST(Locks, ClosingAnotherDescriptorKeepsTheLock) {
    TempDir d;
    std::string path = makeTable(d, 2);
    auto holder = DbfFile::open(path, {true, false});
    ASSERT_TRUE(holder->lockRecord(1));
    {
        auto second = DbfFile::open(path, {true, false});
        EXPECT_FALSE(second->lockRecord(1)) << "two opens in one process behave like two users";
    }  // closing the second open must not drop the first one's lock
    ChildProcess child([&](ChildProcess&) {
        auto t = DbfFile::open(path, {true, false});
        return t->lockRecord(1) ? 1 : 0;
    });
    EXPECT_EQ(child.join(), 0);
}

TEST(Locks, AppendsOfTwoProcessesNeverCollide) {
    TempDir d;
    std::string path = makeTable(d, 0);
    const int each = 300;
    auto appendMany = [&](char tag) {
        auto t = DbfFile::open(path, {true, false});
        for (int i = 0; i < each; ++i) {
            std::string r = t->structure().blankRecord();
            r[7] = tag;
            uint32_t recno = 0;
            while ((recno = t->appendRecord(r.data(), true)) == 0) {
            }
            t->unlockRecord(recno);
        }
        return 0;
    };
    ChildProcess child([&](ChildProcess&) { return appendMany('C'); });
    appendMany('P');
    EXPECT_EQ(child.join(), 0);
    auto t = DbfFile::open(path, {});
    ASSERT_EQ(t->recordCount(), 2u * each);
    int c = 0, p = 0;
    t->scan(1, t->recordCount(), [&](uint32_t, const char* r) {
        c += r[7] == 'C';
        p += r[7] == 'P';
    });
    EXPECT_EQ(c, each);
    EXPECT_EQ(p, each);
    std::string bytes = test::readFile(path);
    EXPECT_EQ(bytes.size(), t->structure().headerLen() + 2u * each * t->structure().recordLen() + 1);
}

TEST(Locks, ExclusiveOpenOfAnotherProcessRefusesOurs) {
    TempDir d;
    std::string path = makeTable(d, 1);
    ChildProcess child([&](ChildProcess& me) {
        auto t = DbfFile::open(path, {false, false});
        if (!t) return 1;
        me.handOver();
        return 0;
    });
    child.wait();
    EXPECT_FALSE(DbfFile::open(path, {true, false}));
    child.signal();
    EXPECT_EQ(child.join(), 0);
    EXPECT_TRUE(DbfFile::open(path, {true, false}));
}

}  // namespace
}  // namespace zev::rdd

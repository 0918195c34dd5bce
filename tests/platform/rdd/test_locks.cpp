// Locks between processes on one directory: record and file locks on the classic offsets,
// open-file-description semantics, concurrent appends, exclusive opens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "child_process.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rt/error.h"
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

// An exclusive open refuses every other open, shared or exclusive, a read-only one too; a
// shared one refuses exclusive opens only.
TEST(Locks, ExclusiveOpenOfAnotherProcessRefusesOurs) {
    TempDir d;
    std::string path = makeTable(d, 1);
    struct Case {
        OpenMode held, asked;
        bool granted;
    } cases[] = {
        {{false, false}, {true, false}, false}, {{false, false}, {false, true}, false},
        {{false, true}, {true, true}, false},   {{false, true}, {false, false}, false},
        {{true, true}, {false, false}, false},  {{true, false}, {true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held.shared ? "shared" : "exclusive") + (c.held.readOnly ? " read-only" : "") +
                     " open held, " + (c.asked.shared ? "shared" : "exclusive") + (c.asked.readOnly ? " read-only" : "") +
                     " asked");
        ChildProcess child([&](ChildProcess& me) {
            auto t = DbfFile::open(path, c.held);
            if (!t) return 1;
            me.handOver();
            return 0;
        });
        child.wait();
        EXPECT_EQ(DbfFile::open(path, c.asked) != nullptr, c.granted);
        child.signal();
        EXPECT_EQ(child.join(), 0);
        EXPECT_TRUE(DbfFile::open(path, {false, false})) << "free again once the other has gone";
    }
}

// Every lock of an open table lies past its data, so a server that enforces byte-range locks
// on reads and writes refuses no data byte to another workstation; the opens themselves are
// byte-range locks a server sees (read for a shared open, write for an exclusive one).
TEST(Locks, NoLockOfAnOpenTableCoversItsData) {
    TempDir d;
    std::string path = makeTable(d, 3);
    auto lockAt = [&](int64_t off, int64_t len) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off;
        fl.l_len = len;
        EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0);
        ::close(fd);
        return fl.l_type;
    };
    const int64_t data = static_cast<int64_t>(lockoff::kMaxFileSize);
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared open" : "exclusive open");
        ChildProcess child([&](ChildProcess& me) {
            auto t = DbfFile::open(path, {shared, false});
            if (!t || !t->lockRecord(2)) return 1;
            me.handOver();
            if (!t->lockFile()) return 2;
            me.handOver();
            return 0;
        });
        child.wait();
        EXPECT_EQ(lockAt(0, data), F_UNLCK) << "a record lock";
        EXPECT_EQ(lockAt(lockoff::kOpen, 1), shared ? F_RDLCK : F_WRLCK);
        if (shared) {
            EXPECT_EQ(lockAt(lockoff::record(2), 1), F_WRLCK);
        }
        child.handOver();
        EXPECT_EQ(lockAt(0, data), F_UNLCK) << "the file lock";
        if (shared) {
            EXPECT_EQ(lockAt(lockoff::record(3), 1), F_WRLCK);
        }
        child.signal();
        EXPECT_EQ(child.join(), 0);
    }
}

// Nothing is written at or past the locks' offsets: a write that would reach them is refused.
TEST(Locks, AFileStaysBelowTheLockOffsets) {
    TempDir d;
    FileHandle f = FileHandle::create(d.file("big.dbf"));
    const char x = 'x';
    EXPECT_NO_THROW(f.writeAll(lockoff::kMaxFileSize - 1, &x, 1));
    EXPECT_THROW(f.writeAll(lockoff::kMaxFileSize - 1, "xy", 2), RtError);
    EXPECT_THROW(f.truncate(lockoff::kMaxFileSize + 1), RtError);
    EXPECT_EQ(f.size(), lockoff::kMaxFileSize);
}

}  // namespace
}  // namespace zev::rdd

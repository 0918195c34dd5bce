// Writing a new file past the page cache: whatever the offsets and lengths of the writes, the
// file holds exactly the bytes written, and a failed direct write is a write error.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "page_cache.h"
#include "platform/base/cp850.h"
#include "platform/rdd/direct_append.h"
#include "platform/rdd/journal.h"
#include "platform/rt/error.h"
#include "rdd_test_util.h"

namespace zev::rdd {
namespace {

using namespace zev::literals;

constexpr size_t MB = size_t(1) << 20;

// Bytes that differ from place to place, so a piece written at the wrong offset shows.
std::string bytesAt(uint64_t off, size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((off + i) * 131 % 251);
    return s;
}

struct Writes {
    const char* name;
    std::vector<std::pair<uint64_t, size_t>> writes;  // offset, length; finish() after the last
};

TEST(DirectAppend, TheFileHoldsExactlyWhatWasWritten) {
    const Writes cases[] = {
        {"a table's records after its header, chunk by chunk",
         {{322, 5000}, {5322, 4 * MB - 3}, {5319 + 4 * MB, 4 * MB + 7}, {5326 + 8 * MB, 1}, {5327 + 8 * MB, 4095}}},
        {"less than up to the first block boundary", {{10, 20}}},
        {"whole blocks only", {{4096, 8192}, {12288, 4096}}},
        {"one write larger than the stage", {{1000, 9 * MB + 123}}},
        {"pieces smaller than a block", {{4096, 100}, {4196, 3000}, {7196, 1000}, {8196, 5000}}},
        {"a gap between two runs", {{700, 10000}, {50000, 3 * MB}}},
    };
    test::TempDir dir;
    bool direct = false;
    for (const Writes& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("t.dbf");
        std::string expected;
        {
            FileHandle file = FileHandle::create(path);
            file.writeAll(0, "HEAD", 4);  // as the header is written through the cache
            expected = "HEAD";
            DirectAppend out(file, true);
            direct = direct || out.direct();
            for (auto [off, n] : c.writes) {
                const std::string b = bytesAt(off, n);
                out.write(off, b.data(), n);
                if (expected.size() < off + n) expected.resize(off + n, '\0');
                expected.replace(off, n, b);
            }
            out.finish();
        }
        const std::string got = test::readFile(path);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
    if (!direct) std::printf("(the file system of %s takes no direct writes: written through the cache)\n", dir.path().c_str());
}

// The writer goes past the cache once a copy into it is slow (fresh pages the host must
// supply), not while it is quick; a copy too small to time well decides nothing.
TEST(DirectAppend, OnlyASlowCopyIntoTheCacheTurnsToDirectWrites) {
    struct Copy {
        const char* name;
        size_t bytes;
        double seconds;
        bool slow;
    };
    const Copy cases[] = {
        {"a chunk copied at 4 GB/s (warm pages)", 4 * MB, 0.001, false},
        {"a chunk copied at 0.4 GB/s (fresh pages)", 4 * MB, 0.010, true},
        {"a chunk at just under 1.5 GB/s", 4 * MB, 4.2e6 / 1.45e9, true},
        {"a small write, however slow", MB / 2, 0.010, false},
    };
    for (const Copy& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DirectAppend::cacheTurnedSlow(c.bytes, c.seconds), c.slow);
    }
}

TEST(DirectAppend, AFailedDirectWriteIsAWriteError) {
    test::TempDir dir;
    struct HookReset {
        ~HookReset() { setFileOpHook({}); }
    } reset;
    FileHandle file = FileHandle::create(dir.file("t.dbf"));
    DirectAppend out(file, true);
    int asked = 0;
    setFileOpHook([&](const std::string&, FileOp op) { return op == FileOp::write && ++asked ? ENOSPC : 0; });
    const std::string b = bytesAt(4096, 8192);
    try {
        out.write(4096, b.data(), b.size());  // whole blocks: nothing goes through the cache
        ADD_FAILURE() << "no error";
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().genCode, EG_WRITE);
        EXPECT_EQ(e.info().osCode, ENOSPC);
        EXPECT_NE(e.info().description.find("zu wenig Platz auf dem Datenträger"_cp), std::string::npos) << e.info().description;
    }
    EXPECT_EQ(asked, 1);
}

// A direct write the system cuts short (a full disk; here a limit of the file's size, which
// the kernel applies the same way) is reported as what stopped it, never as a misaligned
// write; what it took is in the file.
TEST(DirectAppend, AWriteTheSystemCutsShortIsReportedAsWhatStoppedIt) {
    const std::string disk = test::folderOnDisk();
    if (disk.empty()) GTEST_SKIP() << "no folder on a disk: a memory file system takes no direct writes";
    test::TempDir dir(disk);
    struct Limit {
        const char* name;
        rlim_t bytes;
    };
    const Limit cases[] = {
        {"cut short at a sector inside the first block run", 12800},
        {"a limit inside a sector: the direct write refused", 12388},
        {"cut short at a block boundary", 16384},
    };
    for (const Limit& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("t.dbf");
        test::ChildProcess child([&](test::ChildProcess&) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.bytes, c.bytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            FileHandle file = FileHandle::create(path);
            DirectAppend out(file, true);
            if (!out.direct()) return 11;
            const std::string b = bytesAt(0, 64 * 1024);
            try {
                out.write(0, b.data(), b.size());
                out.finish();
            } catch (const RtError& e) {
                std::fprintf(stderr, "%s\n", e.info().description.c_str());
                return e.info().osCode == EFBIG ? 0 : 12;
            }
            return 13;
        });
        const int rc = child.join();
        if (rc == 11) GTEST_SKIP() << "the file system of " << disk << " takes no direct writes";
        EXPECT_EQ(rc, 0) << "10: no limit, 12: another reason than the size limit, 13: no error";
        const std::string got = test::readFile(path);
        EXPECT_EQ(got.size(), c.bytes);
        EXPECT_TRUE(got == bytesAt(0, got.size())) << "what the file took is what was written";
    }
}

}  // namespace
}  // namespace zev::rdd

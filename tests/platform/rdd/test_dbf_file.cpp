// DBF/DBT file layer: layout written, foreign layouts read, damaged files refused with the
// file named, record buffering, pack and zap by rename, share modes, name resolution, the
// permissions of working copies.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "platform/rdd/dbf_file.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_names.h"
#include "platform/rt/error.h"
#include "rdd_test_util.h"

namespace zev::rdd {
namespace {

using test::TempDir;

DbfStructure sampleStructure(const std::string& file = "t.dbf") {
    return DbfStructure::make({{"name", 'C', 20, 0},
                               {"BORN", 'D', 8, 0},
                               {"AMT", 'N', 10, 2},
                               {"OK", 'L', 1, 0},
                               {"NOTES", 'M', 10, 0}},
                              file);
}

std::string record(const DbfStructure& s, char flag, const std::string& name, const std::string& amt) {
    std::string r = s.blankRecord();
    r[0] = flag;
    r.replace(1, name.size(), name);
    r.replace(29 + 10 - amt.size(), amt.size(), amt);
    return r;
}

std::string readRec(DbfFile& t, uint32_t recno) {
    std::string r(t.structure().recordLen(), '\0');
    t.readRecord(recno, r.data());
    return r;
}

TEST(DbfFile, NewFileHasTheClassicLayout) {
    TempDir d;
    std::string path = d.file("t.dbf");
    DbfFile::create(path, sampleStructure(path));
    {
        auto t = DbfFile::open(path, {});
        ASSERT_TRUE(t);
        std::string rec = record(t->structure(), ' ', "Meier", "12.50");
        EXPECT_EQ(t->appendRecord(rec.data(), false), 1u);
    }
    std::string bytes = test::readFile(path);
    const int hdr = 32 + 32 * 5 + 2;
    ASSERT_EQ(bytes.size(), size_t(hdr + 50 + 1));
    EXPECT_EQ(uint8_t(bytes[0]), 0x83);
    EXPECT_EQ(bytes[4], 1);                                   // record count
    EXPECT_EQ(uint8_t(bytes[8]) + 256 * uint8_t(bytes[9]), hdr);
    EXPECT_EQ(uint8_t(bytes[10]), 50);                        // record length
    EXPECT_EQ(bytes[29], 0x02);                               // code page 850
    EXPECT_EQ(bytes.substr(32, 5), std::string("NAME\0", 5));
    EXPECT_EQ(bytes[32 + 11], 'C');
    EXPECT_EQ(bytes[hdr - 2], 0x0D);
    EXPECT_EQ(bytes[hdr - 1], 0x00);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(bytes.substr(hdr + 1, 5), "Meier");
    std::string memo = test::readFile(d.file("t.dbt"));
    ASSERT_EQ(memo.size(), 512u);
    EXPECT_EQ(memo[0], 1);
}

TEST(DbfFile, RecordsSurviveWindowMovesAndReopen) {
    TempDir d;
    std::string path = d.file("many.dbf");
    auto s = DbfStructure::make({{"N", 'N', 8, 0}, {"PAD", 'C', 200, 0}}, path);
    DbfFile::create(path, s);
    const uint32_t n = 2000;  // several windows
    auto text = [](uint32_t i) {
        std::string v = std::to_string(i);
        return std::string(8 - v.size(), ' ') + v;
    };
    {
        auto t = DbfFile::open(path, {});
        for (uint32_t i = 1; i <= n; ++i) {
            std::string r = t->structure().blankRecord();
            r.replace(1, 8, text(i));
            ASSERT_EQ(t->appendRecord(r.data(), false), i);
        }
        // Rewrite every 7th record, walking backwards through the windows.
        for (uint32_t i = n; i >= 1; --i) {
            std::string r = readRec(*t, i);
            ASSERT_EQ(r.substr(1, 8), text(i));
            if (i % 7 == 0) {
                r[0] = '*';
                t->writeRecord(i, r.data());
            }
        }
    }
    auto t = DbfFile::open(path, {});
    ASSERT_EQ(t->recordCount(), n);
    uint32_t deleted = 0;
    t->scan(1, n, [&](uint32_t recno, const char* r) {
        EXPECT_EQ(std::string(r + 1, 8), text(recno));
        deleted += r[0] == '*';
    });
    EXPECT_EQ(deleted, n / 7);
}

// A table large enough to be read through a mapping, held exclusively: records read out of
// turn (as in index order) show every change made since, through the record window, by
// appends past the mapped end and by a pack that replaces the file.
TEST(DbfFile, ALargeTableReadOutOfTurnShowsEveryChange) {
    TempDir d;
    const std::string path = d.file("large.dbf");
    DbfFile::create(path, DbfStructure::make({{"N", 'N', 8, 0}, {"PAD", 'C', 120, 0}}, path));
    auto t = DbfFile::open(path, {});
    std::vector<std::string> want;  // record i + 1
    auto make = [&](uint32_t id, char flag) {
        std::string r = t->structure().blankRecord();
        r[0] = flag;
        const std::string v = std::to_string(id);
        r.replace(1 + 8 - v.size(), v.size(), v);
        r.replace(9, 10, "Satz " + std::string(5 - std::to_string(id % 100000).size(), '0') + std::to_string(id % 100000));
        return r;
    };
    for (uint32_t i = 1; i <= 12000; ++i) {  // 1.5 MB
        want.push_back(make(i, ' '));
        ASSERT_EQ(t->appendRecord(want.back().data(), false), i);
    }
    t->flush();
    std::mt19937 rng(3);
    auto readAllOutOfTurn = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_EQ(t->recordCount(), want.size());
        std::vector<uint32_t> order(want.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i + 1;
        std::shuffle(order.begin(), order.end(), rng);
        for (uint32_t r : order) ASSERT_EQ(readRec(*t, r), want[r - 1]) << "record " << r;
    };
    readAllOutOfTurn("writing");
    for (uint32_t i = 0; i < 300; ++i) {  // changes scattered over the file, some left in the window
        const uint32_t r = 1 + static_cast<uint32_t>(rng() % want.size());
        want[r - 1] = make(100000 + r, r % 3 == 0 ? '*' : ' ');
        t->writeRecord(r, want[r - 1].data());
        readRec(*t, 1 + static_cast<uint32_t>(rng() % want.size()));
    }
    readAllOutOfTurn("changes");
    for (uint32_t i = 0; i < 700; ++i) {
        want.push_back(make(200000 + i, ' '));
        t->appendRecord(want.back().data(), false);
    }
    readAllOutOfTurn("appends, still in the window");
    t->flush();
    readAllOutOfTurn("appends, written");
    t->pack();
    std::erase_if(want, [](const std::string& r) { return r[0] == '*'; });
    readAllOutOfTurn("pack");
}

TEST(DbfFile, MemoTextsAreStoredInBlocks) {
    TempDir d;
    std::string path = d.file("m.dbf");
    DbfFile::create(path, sampleStructure(path));
    auto t = DbfFile::open(path, {});
    MemoFile& m = *t->memo();
    uint32_t a = m.write("kurz", 0);
    uint32_t b = m.write(std::string(700, 'x'), 0);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(m.read(a), "kurz");
    EXPECT_EQ(m.read(b), std::string(700, 'x'));
    EXPECT_EQ(m.write("anders", a), a) << "a text that fits stays in its block";
    EXPECT_EQ(m.read(a), "anders");
    uint32_t c = m.write(std::string(600, 'y'), a);
    EXPECT_EQ(c, 4u) << "a longer text goes behind the last memo";
    EXPECT_EQ(m.read(b), std::string(700, 'x'));
    EXPECT_EQ(m.write("", c), 0u);
    EXPECT_EQ(m.read(0), "");
    uint32_t e = m.write(std::string("a\x1A" "b"), 0);
    EXPECT_EQ(m.read(e), "a b") << "the end mark can never be part of a text";
    std::string bytes = test::readFile(d.file("m.dbt"));
    EXPECT_EQ(bytes.substr(512 + 6, 2), "\x1A\x1A");
}

// Damaged and unsupported headers: a clear error naming the file, never a crash.
struct Damage {
    const char* name;
    std::function<void(std::string&)> mutate;
    const char* message;
};

class DamagedTable : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTable, IsRefusedNamingTheFile) {
    TempDir d;
    std::string path = d.file("bad.dbf");
    DbfFile::create(path, DbfStructure::make({{"A", 'C', 5, 0}, {"B", 'N', 4, 0}}, path));
    {
        auto t = DbfFile::open(path, {});
        std::string r = t->structure().blankRecord();
        t->appendRecord(r.data(), false);
        t->appendRecord(r.data(), false);
    }
    std::string bytes = test::readFile(path);
    GetParam().mutate(bytes);
    test::writeFile(path, bytes);
    try {
        DbfFile::open(path, {});
        FAIL() << "opened a damaged table";
    } catch (const RtError& e) {
        EXPECT_EQ(e.info().fileName, path);
        EXPECT_NE(e.info().description.find(GetParam().message), std::string::npos)
            << e.info().description;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DamagedTable,
    testing::Values(
        Damage{"Truncated", [](std::string& b) { b.resize(20); }, "unvollst"},
        Damage{"LaterVersion", [](std::string& b) { b[0] = 0x30; }, "Version 0x30"},
        Damage{"Encrypted", [](std::string& b) { b[15] = 1; }, "verschl"},
        Damage{"RecordLength", [](std::string& b) { b[10] = 9; }, "passt nicht"},
        Damage{"HeaderTooShort", [](std::string& b) { b[8] = 40; b[9] = 0; }, "Kopfl"},
        Damage{"CountBeyondFile", [](std::string& b) { b[4] = 7; }, "Satzzahl 7"},
        Damage{"MissingTerminator", [](std::string& b) { b[32 + 64] = 'X'; }, "Kopfende"},
        Damage{"UnknownType", [](std::string& b) { b[32 + 11] = 'Q'; }, "unbekannten Typ"}),
    [](const testing::TestParamInfo<Damage>& i) { return i.param.name; });

TEST(DbfFile, MissingMemoFileIsAnError) {
    TempDir d;
    std::string path = d.file("m.dbf");
    DbfFile::create(path, sampleStructure(path));
    std::remove(d.file("m.dbt").c_str());
    try {
        DbfFile::open(path, {});
        FAIL();
    } catch (const RtError& e) {
        EXPECT_NE(e.info().fileName.find("m.dbt"), std::string::npos);
    }
}

TEST(DbfFile, ReadsLayoutsOfOtherWriters) {
    // 0x0D without 0x00, field offsets in the descriptors, a 300-byte C field (length high
    // byte in the decimals byte), two-digit year, NUL padding, no end-of-file byte.
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = 25;
    h[2] = 6;
    h[3] = 1;
    h[4] = 2;
    const int hdr = 32 + 2 * 32 + 1, reclen = 1 + 300 + 3;
    h[8] = char(hdr & 0xFF);
    h[9] = char(hdr >> 8);
    h[10] = char(reclen & 0xFF);
    h[11] = char(reclen >> 8);
    auto desc = [](const char* name, char type, int len, int dec, int offset) {
        std::string f(32, '\0');
        std::copy(name, name + std::strlen(name), f.begin());
        f[11] = type;
        f[12] = char(offset);
        f[16] = char(len);
        f[17] = char(dec);
        return f;
    };
    std::string bytes = h + desc("LONGTEXT", 'C', 300 & 0xFF, 300 >> 8, 1) + desc("n", 'F', 3, 0, 301) + "\x0D";
    std::string r1 = " " + std::string("abc") + std::string(297, '\0') + " 42";
    std::string r2 = "*" + std::string(300, 'z') + "-1 ";
    TempDir d;
    std::string path = d.file("foreign.dbf");
    test::writeFile(path, bytes + r1 + r2);
    auto t = DbfFile::open(path, {});
    ASSERT_TRUE(t);
    const auto& f = t->structure().fields();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].len, 300);
    EXPECT_EQ(f[1].name, "N");
    EXPECT_EQ(f[1].type, 'N');
    EXPECT_EQ(f[1].offset, 301u);
    EXPECT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(readRec(*t, 2), r2);
    EXPECT_EQ(t->structure().fieldIndex("longtext"), 0);
}

TEST(DbfFile, RecordsBehindAStaleHeaderCountAreKept) {
    TempDir d;
    std::string path = d.file("stale.dbf");
    auto s = DbfStructure::make({{"A", 'C', 4, 0}}, path);
    DbfFile::create(path, s);
    {
        auto t = DbfFile::open(path, {});
        std::string r = s.blankRecord();
        for (int i = 0; i < 3; ++i) t->appendRecord(r.data(), false);
    }
    std::string bytes = test::readFile(path);
    bytes[4] = 1;  // a writer that ended before it updated the count
    test::writeFile(path, bytes);
    EXPECT_EQ(DbfFile::open(path, {})->recordCount(), 3u);
    EXPECT_EQ(DbfFile::open(path, {true, false})->recordCount(), 3u);
}

TEST(DbfFile, PackKeepsLiveRecordsInOrderAndReplacesTheFile) {
    TempDir d;
    std::string path = d.file("p.dbf");
    auto s = sampleStructure(path);
    DbfFile::create(path, s);
    auto t = DbfFile::open(path, {});
    for (int i = 1; i <= 10; ++i) {
        std::string r = record(s, i % 3 == 0 ? '*' : ' ', "R" + std::to_string(i), std::to_string(i));
        t->appendRecord(r.data(), false);
    }
    std::vector<std::pair<uint32_t, std::string>> kept;
    EXPECT_EQ(t->pack([&](uint32_t recno, const char* rec) {
        std::string name(rec + 1, 3);
        kept.emplace_back(recno, name.substr(0, name.find(' ')));
    }), 7u);
    EXPECT_EQ(kept, (std::vector<std::pair<uint32_t, std::string>>{
                        {1, "R1"}, {2, "R2"}, {3, "R4"}, {4, "R5"}, {5, "R7"}, {6, "R8"}, {7, "R10"}}));
    EXPECT_EQ(readRec(*t, 3).substr(1, 2), "R4");
    std::string r = record(s, ' ', "NEU", "1");
    EXPECT_EQ(t->appendRecord(r.data(), false), 8u) << "the packed file stays usable";
    t->flush();
    struct stat before {}, after {};
    ::stat(path.c_str(), &before);
    uint32_t seen = 0;
    EXPECT_EQ(t->pack([&](uint32_t, const char*) { ++seen; }), 8u) << "nothing deleted: the table stays as it is";
    ::stat(path.c_str(), &after);
    EXPECT_EQ(seen, 8u);
    EXPECT_EQ(before.st_ino, after.st_ino) << "a table without deleted records is not rewritten";
    t.reset();
    EXPECT_EQ(test::run("ls -A '" + d.path() + "'"), "p.dbf\np.dbt\n") << "no temporary file left";
    auto again = DbfFile::open(path, {});
    EXPECT_EQ(again->recordCount(), 8u);
    EXPECT_EQ(readRec(*again, 8).substr(1, 3), "NEU");
}

// The index files of a table are written on several threads at once, each into a working
// copy of its own: every copy gets the permissions a plain create gives, and the process's
// file mode mask stays as it was.
TEST(FileHandle, WorkingCopiesMadeOnManyThreadsAtOnceGetThePermissionsOfAPlainCreate) {
    TempDir d;
    const mode_t mask = ::umask(027);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                FileHandle f = FileHandle::createTemp(d.file("x" + std::to_string(t) + ".ntx"));
                struct stat st {};
                if (::stat(f.path().c_str(), &st) != 0 || (st.st_mode & 0777) != 0640) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    const mode_t after = ::umask(mask);
    EXPECT_EQ(after, mode_t(027));
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DbfFile, ZapEmptiesTableAndMemo) {
    TempDir d;
    std::string path = d.file("z.dbf");
    auto s = sampleStructure(path);
    DbfFile::create(path, s);
    auto t = DbfFile::open(path, {});
    std::string r = s.blankRecord();
    t->appendRecord(r.data(), false);
    t->memo()->write(std::string(2000, 'm'), 0);
    t->zap();
    EXPECT_EQ(t->recordCount(), 0u);
    EXPECT_EQ(t->memo()->write("neu", 0), 1u);
    t.reset();
    EXPECT_EQ(DbfFile::open(path, {})->recordCount(), 0u);
}

TEST(DbfFile, PackAndZapNeedExclusiveUse) {
    TempDir d;
    std::string path = d.file("s.dbf");
    DbfFile::create(path, sampleStructure(path));
    auto t = DbfFile::open(path, {true, false});
    EXPECT_THROW(t->pack(), RtError);
    EXPECT_THROW(t->zap(), RtError);
}

TEST(DbfFile, ShareModesConflictLikeTwoUsers) {
    TempDir d;
    std::string path = d.file("s.dbf");
    DbfFile::create(path, sampleStructure(path));
    auto shared1 = DbfFile::open(path, {true, false});
    auto shared2 = DbfFile::open(path, {true, false});
    EXPECT_TRUE(shared1 && shared2);
    EXPECT_FALSE(DbfFile::open(path, {false, false})) << "exclusive while shared opens exist";
    shared1.reset();
    shared2.reset();
    auto excl = DbfFile::open(path, {false, false});
    EXPECT_TRUE(excl);
    EXPECT_FALSE(DbfFile::open(path, {true, false}));
    EXPECT_TRUE(isFileHeld(path));
    excl.reset();
    EXPECT_FALSE(isFileHeld(path));
}

TEST(DbfFile, SharedOpenSeesAppendsOfAnother) {
    TempDir d;
    std::string path = d.file("s.dbf");
    auto s = sampleStructure(path);
    DbfFile::create(path, s);
    auto a = DbfFile::open(path, {true, false});
    auto b = DbfFile::open(path, {true, false});
    std::string r = record(s, ' ', "von A", "1");
    EXPECT_EQ(a->appendRecord(r.data(), true), 1u);
    EXPECT_EQ(b->recordCount(), 0u);
    EXPECT_EQ(b->refreshRecordCount(), 1u);
    EXPECT_EQ(readRec(*b, 1).substr(1, 5), "von A");
    EXPECT_FALSE(b->lockRecord(1)) << "the appended record stays locked by A";
    EXPECT_EQ(b->appendRecord(r.data(), true), 2u);
    EXPECT_EQ(test::readFile(path)[4], 2) << "the header count is written at once";
}

TEST(DbfFile, StructureDefinitionsAreChecked) {
    EXPECT_THROW(DbfStructure::make({}, "x.dbf"), RtError);
    EXPECT_THROW(DbfStructure::make({{"1ABC", 'C', 5, 0}}, "x.dbf"), RtError);
    EXPECT_THROW(DbfStructure::make({{"ELEVENCHARS", 'C', 5, 0}}, "x.dbf"), RtError);
    EXPECT_THROW(DbfStructure::make({{"A", 'C', 5, 0}, {"a", 'N', 5, 0}}, "x.dbf"), RtError);
    EXPECT_THROW(DbfStructure::make({{"A", 'N', 5, 4}}, "x.dbf"), RtError);
    EXPECT_THROW(DbfStructure::make({{"A", 'X', 5, 0}}, "x.dbf"), RtError);
    auto s = DbfStructure::make({{"d", 'D', 0, 0}, {"M", 'M', 3, 0}, {"L", 'L', 9, 0}}, "x.dbf");
    EXPECT_EQ(s.recordLen(), 1 + 8 + 10 + 1);
    EXPECT_EQ(s.version(), 0x83);
}

TEST(FileNames, ResolveWithoutRegardToCase) {
    TempDir d;
    test::writeFile(d.file("Term.DBF"), "x");
    test::writeFile(d.file("BL_V.dbf"), "x");
    test::writeFile(d.file("Bl_v.dbf"), "x");
    EXPECT_EQ(findFile(d.file("term"), ".dbf"), d.file("Term.DBF"));
    EXPECT_EQ(findFile(d.file("TERM.dbf"), ".dbf"), d.file("Term.DBF"));
    EXPECT_EQ(findFile(d.file("BL_V"), ".dbf"), d.file("BL_V.dbf")) << "exact name first";
    EXPECT_EQ(findFile(d.file("Bl_v"), ".dbf"), d.file("Bl_v.dbf"));
    EXPECT_THROW(findFile(d.file("bl_v"), ".dbf"), RtError) << "two candidates, none exact";
    EXPECT_FALSE(findFile(d.file("fehlt"), ".dbf"));
    EXPECT_EQ(targetFile(d.file("term"), ".ntx"), d.file("term.ntx"));
    EXPECT_EQ(siblingFile(d.file("Term.DBF"), ".dbt"), d.file("Term.dbt"));
    EXPECT_EQ(withDefaultExtension("dir.x\\name", ".dbf"), "dir.x/name.dbf");
    EXPECT_EQ(baseName("a/Best.DBF"), "Best");
}

}  // namespace
}  // namespace zev::rdd

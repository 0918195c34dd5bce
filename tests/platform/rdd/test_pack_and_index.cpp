// The start-up maintenance in one pass (packAndIndex) against packing and then building each
// index file through the ordinary calls: the same table, memo and index bytes, with and
// without deleted records, for keys the engine computes from the record bytes and keys that
// need the expression evaluator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "child_process.h"
#include "engine_fixture.h"
#include "page_cache.h"
#include "rename_hook.h"
#include "platform/rdd/direct_append.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rdd/replacement_batch.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

using test::EngineTest;

using IndexList = std::vector<std::pair<std::string, std::string>>;

// Keys computed from the record bytes (the one pass), and a list with keys only the
// evaluator gives, whose size may depend on the record they are probed on.
const IndexList kFormulaKeys = {
    {"xkey", "str(nr,6,0) + kennz + zeile"}, {"xname", "Upper( name )"}, {"xdat", "dtoc(datum)"}, {"xnr", "nr"},
};
const IndexList kEvaluatorKeys = {
    {"xnr", "nr"}, {"xeval", "trim(name) + kennz"}, {"xrec", "left(name, 3) + str(recno(), 6)"},
};

// The visible files of a directory with their bytes (hidden working copies left out: the
// next start erases them).
using DirSnapshot = std::map<std::string, std::string>;
DirSnapshot snapshot(const std::string& dir) {
    DirSnapshot s;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name[0] != '.') s[name] = test::readFile(e.path().string());
    }
    return s;
}

class PackAndIndex : public EngineTest, public testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    // `records` records (3000: several index levels); with `withDeleted` every seventh from
    // `firstDeleted` on is deleted.
    void makeSet(const std::string& dir, bool withDeleted, int records = 3000, int firstDeleted = 1,
                 const std::string& table = "auftr") {
        std::filesystem::create_directory(dir);
        const std::string path = dir + "/" + table + ".dbf";
        DbfStructure s = DbfStructure::make({{"NR", 'N', 6, 0}, {"KENNZ", 'C', 1, 0}, {"ZEILE", 'C', 2, 0},
                                             {"NAME", 'C', 20, 0}, {"DATUM", 'D', 8, 0}, {"NOTIZ", 'M', 10, 0}},
                                            path);
        DbfFile::create(path, s);
        auto t = DbfFile::open(path, {});
        const char* names[] = {"Meyer", "schmidt", "Weber", "Bauer", "Klein", "Wolf"};
        for (int r = 1; r <= records; ++r) {
            char b[128];
            std::string memo;
            if (r % 11 == 0) memo = std::to_string(t->memo()->write("Notiz " + std::to_string(r), 0));
            const bool deleted = withDeleted && r >= firstDeleted && r % 7 == 3;
            std::snprintf(b, sizeof b, "%c%6d%d%-2d%-20s%04d%02d%02d%10s", deleted ? '*' : ' ', (r * 37) % 500,
                          r % 3, r % 40, (std::string(names[r % 6]) + " " + std::to_string(r % 90)).c_str(),
                          1950 + r % 60, 1 + r % 12, 1 + r % 28, memo.c_str());
            t->appendRecord(b, false);
        }
    }

    // Both sets maintained, one the ordinary way, one in one pass (under a ReplacementBatch
    // when `underBatch`; its packed table past the page cache when `onePassDirect`); their
    // files compared.
    void compareWithOrdinary(const IndexList& indexes, uint32_t expectedCount, bool underBatch = false,
                             bool onePassDirect = false) {
        settings().exclusive = true;
        struct DirectReset {
            ~DirectReset() { DirectAppend::setAlwaysDirect(false); }
        } directReset;
        struct State {
            uint32_t count, recno;
            int orders, order;
        };
        State states[2];
        // The share of the packed table in the page cache when it is complete (at its sync,
        // before the area reads it again).
        std::mutex cachedMutex;
        double cached = -1;
        struct HookReset {
            ~HookReset() { setFileOpHook({}); }
        } hookReset;
        for (int i = 0; i < 2; ++i) {
            if (i == 1 && onePassDirect)
                setFileOpHook([&](const std::string& path, FileOp op) {
                    std::lock_guard lock(cachedMutex);
                    if (op == FileOp::sync && cached < 0 && path.find("auftr.dbf") != std::string::npos)
                        cached = test::cachedShare(path);
                    return 0;
                });
            ASSERT_EQ(::chdir(i == 0 ? "ordinary" : "onepass"), 0);
            DirectAppend::setAlwaysDirect(i == 1 && onePassDirect);
            ws().select(1);
            ASSERT_TRUE(ws().use(false, "auftr"));
            if (i == 0) {
                area().pack();
                for (const auto& [file, key] : indexes) area().createIndex(file, key);
            } else if (underBatch) {
                const DirSnapshot before = snapshot(".");
                ReplacementBatch batch;
                area().packAndIndex(indexes);
                EXPECT_FALSE(area().used()) << "the batch holds the table";
                EXPECT_TRUE(DbfFile::open("auftr.dbf", {true, false}) == nullptr) << "no other open before the renames";
                EXPECT_EQ(snapshot("."), before) << "nothing in place before the batch finishes";
                batch.finish();
                ASSERT_TRUE(area().used()) << "the area holds the table again";
            } else {
                area().packAndIndex(indexes);
            }
            states[i] = {area().lastRec(), area().recNo(), area().orderCount(), area().setOrder(0)};
            ws().closeAll();
            ASSERT_EQ(::chdir(".."), 0);
        }
        if (onePassDirect) {
            // Past the cache: the new file's pages never went into it (but the few written
            // through it at either end).
            ASSERT_GE(cached, 0.0) << "the page cache cannot be asked";
            EXPECT_LT(cached, 0.05) << "the packed table was written through the page cache";
        }
        EXPECT_EQ(states[0].count, expectedCount);
        EXPECT_EQ(states[1].count, states[0].count);
        EXPECT_EQ(states[1].recno, states[0].recno);
        EXPECT_EQ(states[1].orders, states[0].orders);
        EXPECT_EQ(states[1].order, states[0].order);
        std::vector<std::string> files = {"auftr.dbf", "auftr.dbt"};
        for (const auto& ix : indexes) files.push_back(ix.first + ".ntx");
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            const std::string a = test::readFile("ordinary/" + f);
            ASSERT_FALSE(a.empty());
            EXPECT_TRUE(a == test::readFile("onepass/" + f)) << "the files differ";
        }
        // Nothing but the finished files (and the journals' cue of the renames' journal) is
        // left behind.
        size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator("onepass")) entries += e.path().filename() != ".zevjournals";
        EXPECT_EQ(entries, files.size());
    }
};

TEST_P(PackAndIndex, WritesTheSameFilesAsPackThenEachIndex) {
    const auto [withDeleted, formulas] = GetParam();
    makeSet("ordinary", withDeleted);
    makeSet("onepass", withDeleted);
    compareWithOrdinary(formulas ? kFormulaKeys : kEvaluatorKeys, withDeleted ? 3000u - 429u : 3000u);
}

// A table of many read chunks whose first deleted record lies past the first ones (the live
// chunks before it are copied over when it is met), with sorts large enough to run in parallel
// parts and on large build memory; the one pass writes its packed table as the speed of the
// page cache decides, and past the cache from its first write on, as on a machine where the
// cache is slow (whole blocks direct, the pieces at either end and the header through the cache).
TEST_F(PackAndIndex, ALargeTableDeletedOnlyFarIntoItWritesTheSameFiles) {
    const int records = 210000, firstDeleted = 150000;
    uint32_t deleted = 0;
    for (int r = firstDeleted; r <= records; ++r) deleted += r % 7 == 3;
    // A folder in memory keeps every page in the cache: past it only on a disk.
    std::optional<test::TempDir> onDisk;
    if (test::inMemory(".")) {
        const std::string disk = test::folderOnDisk("/tmp");
        if (disk.empty()) GTEST_SKIP() << "the test folders are in memory (tmpfs): no write goes past the page cache";
        std::printf("(%s is in memory (tmpfs): the tables are written in %s)\n", dir().path().c_str(), disk.c_str());
        onDisk.emplace(disk);
        ASSERT_EQ(::chdir(onDisk->path().c_str()), 0);
    }
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "past the page cache" : "as the cache's speed decides");
        std::filesystem::remove_all("ordinary");
        std::filesystem::remove_all("onepass");
        makeSet("ordinary", true, records, firstDeleted);
        makeSet("onepass", true, records, firstDeleted);
        compareWithOrdinary(kFormulaKeys, records - deleted, false, direct);
    }
}

// With the index files in place (the normal start), each is read and compared instead of
// written: one that comes out the same stays, one that differs only on its last pages is
// written whole, its first pages taken over from the file in place.
TEST_F(PackAndIndex, IndexFilesInPlaceDifferingOnlyFarIntoThemComeOutWhole) {
    const int records = 60000;
    for (const char* dir : {"ordinary", "onepass"}) {
        makeSet(dir, false, records);
        ASSERT_EQ(::chdir(dir), 0);
        settings().exclusive = true;
        ws().use(false, "auftr");
        ASSERT_TRUE(area().append());  // the last name in key order, in a record of its own
        area().fieldPut(area().fieldPos("NAME"), Value("Zorro"));
        if (std::string(dir) == "onepass")
            for (const auto& [file, key] : kFormulaKeys) area().createIndex(file, key);
        ws().closeAll();
        ws().use(false, "auftr");  // without its indexes: they do not see the change
        area().goTo(records + 1);
        area().fieldPut(area().fieldPos("NAME"), Value("Zz"));  // still the last in key order
        ws().closeAll();
        ASSERT_EQ(::chdir(".."), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat("onepass/xname.ntx", &st), 0);
    ASSERT_GT(st.st_size, 3 << 19) << "its first pages lie in a block of their own";
    const ino_t name = st.st_ino;
    ASSERT_EQ(::stat("onepass/xkey.ntx", &st), 0);
    const ino_t key = st.st_ino;
    compareWithOrdinary(kFormulaKeys, records + 1);
    ASSERT_EQ(::stat("onepass/xkey.ntx", &st), 0);
    EXPECT_EQ(st.st_ino, key) << "the same file comes out: kept";
    ASSERT_EQ(::stat("onepass/xname.ntx", &st), 0);
    EXPECT_NE(st.st_ino, name) << "a changed file is replaced";
}

// Under a batch (the start-up maintenance of all tables) the same files come out; they are
// put in place only when the batch finishes, the table held until then, and the area then
// holds the packed table with its new indexes as without a batch.
TEST_F(PackAndIndex, UnderABatchTheSameFilesArePutInPlaceWhenItFinishes) {
    for (bool withDeleted : {true, false}) {
        SCOPED_TRACE(withDeleted ? "with deleted records" : "without deleted records");
        std::filesystem::remove_all("ordinary");
        std::filesystem::remove_all("onepass");
        makeSet("ordinary", withDeleted);
        makeSet("onepass", withDeleted);
        compareWithOrdinary(kFormulaKeys, withDeleted ? 3000u - 429u : 3000u, true);
    }
}

// A maintenance of several tables killed at any sync of their new files (the syncs run on
// threads of their own while the next table is built) or of its renames' journal leaves
// every table and index file as it was after the next start: nothing is renamed before every
// new file is on disk, and the renames stand only all together. Not killed, it leaves the
// files of the ordinary way.
TEST_F(PackAndIndex, KilledAtAnySyncOfABatchLeavesEveryFileAsItWas) {
    const std::vector<std::string> tables = {"auftr", "best"};
    for (const std::string& t : tables) {
        makeSet("ordinary", true, 3000, 1, t);
        makeSet("onepass", true, 3000, 1, t);
    }
    settings().exclusive = true;
    ASSERT_EQ(::chdir("ordinary"), 0);
    for (const std::string& t : tables) {
        ws().use(false, t);
        area().pack();
        for (const auto& [file, key] : kFormulaKeys) area().createIndex(t + file, key);
        ws().closeAll();
    }
    ASSERT_EQ(::chdir(".."), 0);
    const DirSnapshot before = snapshot("onepass"), after = snapshot("ordinary");
    ASSERT_NE(before, after);
    struct HookReset {
        ~HookReset() { setFileOpHook({}); }
    } reset;
    long k = 1;
    for (;; ++k) {
        SCOPED_TRACE("killed at sync " + std::to_string(k));
        test::ChildProcess run([&](test::ChildProcess&) {
            if (::chdir("onepass") != 0) return 1;
            auto syncs = std::make_shared<std::atomic<long>>(0);
            setFileOpHook([syncs, k](const std::string&, FileOp op) {
                if (op == FileOp::sync && ++*syncs == k) test::ChildProcess::killHere();
                return 0;
            });
            DirectorySyncBatch dirs;
            ReplacementBatch files;
            for (const std::string& t : tables) {
                ws().use(false, t);
                IndexList indexes;
                for (const auto& [file, key] : kFormulaKeys) indexes.emplace_back(t + file, key);
                area().packAndIndex(indexes);
            }
            files.finish();
            dirs.finish();
            return 0;
        });
        const int rc = run.join();
        if (rc == 0) break;
        ASSERT_EQ(rc, test::ChildProcess::kKilled);
        rollBackLeftJournals("onepass");  // the next start
        const DirSnapshot now = snapshot("onepass");
        ASSERT_TRUE(now == before || now == after) << "all old, or all new once its renames were marked done";
        for (const auto& e : std::filesystem::directory_iterator("onepass")) std::filesystem::remove(e.path());
        for (const auto& [name, bytes] : before) test::writeFile("onepass/" + name, bytes);
        removeLeftoverCopies("onepass");
    }
    EXPECT_GE(k, 2 * (1 + static_cast<long>(kFormulaKeys.size()))) << "every new file is synced";
    EXPECT_EQ(snapshot("onepass"), after);
}

// A start-up maintenance that ends between any two renames of its batch (the program aborted
// on another thread) leaves no table under indexes or a memo of another version of it: a
// workstation that runs meanwhile and opens the table then finds it with its old indexes or
// its new ones, every index agreeing with it.
TEST_F(PackAndIndex, EndedBetweenTheRenamesOfABatchNoTableIsOpenedUnderOtherIndexes) {
    makeSet("onepass", true);
    settings().exclusive = true;
    ASSERT_EQ(::chdir("onepass"), 0);
    ws().use(false, "auftr");
    for (const auto& [file, key] : kFormulaKeys) area().createIndex(file, key);
    ws().closeAll();
    ASSERT_EQ(::chdir(".."), 0);
    std::filesystem::copy("onepass", "kept");
    settings().exclusive = false;
    ASSERT_EQ(::chdir("onepass"), 0);
    rollBackLeftJournals(".");  // this workstation runs: it watches the directory's journals
    auto indexesAgree = [] {
        ASSERT_TRUE(ws().use(true, "auftr", "", true, true));
        for (const auto& [file, key] : kFormulaKeys) {
            auto f = NtxFile::open(file + ".ntx", true, true);
            f->lock();
            std::vector<std::pair<std::string, uint32_t>> got;
            ASSERT_NO_THROW(got = f->entries()) << file;
            const NtxHeader h = f->header();
            f->unlock();
            std::vector<std::pair<std::string, uint32_t>> want;
            auto expr = macro::compile(h.expression);
            for (uint32_t r = 1; r <= area().lastRec(); ++r) {
                area().goTo(r);
                const Value v = area().evalHere(expr);
                want.emplace_back(encodeKey(v, v.valType(), h.keySize, h.keyDec), r);
            }
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << "index " << file << " against the table";
        }
        ws().closeAll();
    };
    struct HookReset {
        ~HookReset() { test::setRenameHook({}); }
    } reset;
    long k = 1;
    for (;; ++k) {
        SCOPED_TRACE("ended before rename " + std::to_string(k));
        test::ChildProcess run([&](test::ChildProcess&) {
            settings().exclusive = true;
            long renames = 0;
            test::setRenameHook([&](const char*, const char*) {
                if (++renames == k) test::ChildProcess::killHere();
            });
            DirectorySyncBatch dirs;
            ReplacementBatch files;
            ws().use(false, "auftr");
            area().packAndIndex(kFormulaKeys);
            files.finish();
            dirs.finish();
            return 0;
        });
        const int rc = run.join();
        ASSERT_TRUE(rc == 0 || rc == test::ChildProcess::kKilled) << rc;
        indexesAgree();
        if (rc == 0 || HasFailure()) break;
        // The files put back as they were; the journals' cue stays, as in a real directory.
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename() != ".zevjournals") std::filesystem::remove(e.path());
        for (const auto& e : std::filesystem::directory_iterator("../kept"))
            if (e.path().filename() != ".zevjournals") std::filesystem::copy_file(e.path(), e.path().filename());
    }
    EXPECT_GT(k, static_cast<long>(kFormulaKeys.size())) << "the table and every index renamed";
}

// The kept records of a large table are written into the packed table beside the key
// computing, by the helper threads. A write that fails there fails the maintenance: nothing
// is renamed, every file stays as it was and no new file is left behind, with or without a
// batch of the caller's.
TEST_F(PackAndIndex, AFailedWriteOfTheKeptRecordsLeavesEveryFileAsItWas) {
    makeSet("onepass", true, 110000);
    settings().exclusive = true;
    const DirSnapshot before = snapshot("onepass");
    struct HookReset {
        ~HookReset() { setFileOpHook({}); }
    } reset;
    auto failed = std::make_shared<std::atomic<int>>(0);
    setFileOpHook([failed](const std::string& path, FileOp op) {
        const bool packedTable = path.find("/.auftr.dbf") != std::string::npos || path.starts_with(".auftr.dbf");
        if (op != FileOp::write || !packedTable) return 0;
        ++*failed;
        return EIO;
    });
    ASSERT_EQ(::chdir("onepass"), 0);
    for (bool underBatch : {false, true}) {
        SCOPED_TRACE(underBatch ? "under a batch" : "alone");
        *failed = 0;
        ASSERT_TRUE(ws().use(false, "auftr"));
        try {
            if (underBatch) {
                ReplacementBatch batch;
                area().packAndIndex(kFormulaKeys);
                batch.finish();
            } else {
                area().packAndIndex(kFormulaKeys);
            }
            ADD_FAILURE() << "no error";
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().genCode, EG_WRITE);
        }
        EXPECT_GT(*failed, 0);
        ws().closeAll();
        EXPECT_EQ(snapshot("."), before);
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++entries;
        EXPECT_EQ(entries, before.size()) << "no new file left behind";
    }
    ASSERT_EQ(::chdir(".."), 0);
}

INSTANTIATE_TEST_SUITE_P(Sets, PackAndIndex, testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<bool, bool>>& i) {
                             return std::string(std::get<0>(i.param) ? "WithDeleted" : "WithoutDeleted") +
                                    (std::get<1>(i.param) ? "FormulaKeys" : "EvaluatorKeys");
                         });

// The new index files are in use at once: seeks find the packed records.
TEST_F(EngineTest, PackAndIndexLeavesTheIndexesOpenOnThePackedTable) {
    makeTable("t", {{"K", 'C', 3, 0}},
              {{Value("C")}, {Value("A")}, {Value("B")}});
    settings().exclusive = true;
    ws().use(false, "t");
    area().goTo(1);
    area().deleteRecord();
    area().packAndIndex({{"tk", "k"}});
    EXPECT_EQ(area().lastRec(), 2u);
    EXPECT_EQ(area().orderCount(), 1);
    EXPECT_EQ(area().recNo(), 1u) << "top in key order: A, now record 1";
    EXPECT_TRUE(area().seek(Value("B"), false));
    EXPECT_EQ(area().recNo(), 2u);
}

// Every start re-indexes: an index file that comes out as the one in place stays (the same
// file, nothing rewritten), one whose table changed behind it is replaced, also when only
// a key changed and the file keeps its size.
TEST_F(EngineTest, PackAndIndexKeepsIndexFilesThatComeOutTheSame) {
    makeTable("t", {{"K", 'C', 3, 0}}, {{Value("C")}, {Value("A")}, {Value("B")}});
    settings().exclusive = true;
    const IndexList indexes = {{"tk", "k"}, {"tkk", "k + k"}};
    auto inode = [](const char* f) {
        struct stat st {};
        return ::stat(f, &st) == 0 ? st.st_ino : ino_t(0);
    };
    ws().use(false, "t");
    area().packAndIndex(indexes);
    ws().closeAll();
    const ino_t tk = inode("tk.ntx"), tkk = inode("tkk.ntx");
    ASSERT_NE(tk, ino_t(0));

    ws().use(false, "t");
    area().packAndIndex(indexes);
    EXPECT_EQ(inode("tk.ntx"), tk);
    EXPECT_EQ(inode("tkk.ntx"), tkk);
    EXPECT_TRUE(area().seek(Value("B"), false)) << "the kept index is in use";
    ws().closeAll();

    ws().use(false, "t");  // without its indexes: they do not see the change
    area().goTo(2);
    area().fieldPut(1, Value("Z"));
    area().packAndIndex(indexes);
    EXPECT_NE(inode("tk.ntx"), tk);
    EXPECT_NE(inode("tkk.ntx"), tkk);
    EXPECT_TRUE(area().seek(Value("Z"), false));
    EXPECT_EQ(area().recNo(), 2u);
    EXPECT_FALSE(area().seek(Value("A"), false));
    size_t entries = 0;
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        names += e.path().filename().string() + " ";
        // The journals' cue stays once a journal was announced (the batch's renames).
        if (e.path().filename() != ".zevjournals") ++entries;
    }
    EXPECT_EQ(entries, 3u) << "the table and its two index files, no temporary file left: " << names;
}

// A rename that the directory sync cannot make durable is not reported as done: pack, zap,
// index builds and the maintenance's batch end in an error naming the directory. A file
// system that cannot sync directories at all is taken as it is.
TEST_F(EngineTest, FailedDirectorySyncIsAnError) {
    makeTable("t", {{"K", 'C', 3, 0}}, {{Value("C")}, {Value("A")}, {Value("B")}});
    settings().exclusive = true;
    struct Restore {
        ~Restore() { setDirectorySyncFault(0); }
    } restore;
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"index build", [] { area().createIndex("tk", "k"); }},
        {"pack", [] {
             area().goTo(1);
             area().deleteRecord();
             area().pack();
         }},
        {"zap", [] { area().zap(); }},
        {"maintenance", [] {
             DirectorySyncBatch batch;
             area().packAndIndex({{"tk2", "k"}});
             batch.finish();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ws().use(false, "t"));
        setDirectorySyncFault(EIO);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const RtError& e) {
            EXPECT_EQ(e.info().genCode, EG_WRITE);
            EXPECT_NE(e.info().description.find("Verzeichnis"), std::string::npos) << e.info().description;
        }
        setDirectorySyncFault(EINVAL);
        EXPECT_NO_THROW(c.run());
        setDirectorySyncFault(0);
        ws().closeAll();
    }
}

}  // namespace
}  // namespace zev::rdd

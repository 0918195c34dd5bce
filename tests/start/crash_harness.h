// Crash tests of whole saves: the save runs in a child process on the test's working
// directory and is ended at the k-th write of the table engine, for every k until the save
// ends by itself. After each kill the parent runs the start's rollback and checks that the
// tables hold, record for record and byte for byte, either what they held before the save
// or what the save leaves, all of them the same one; that every index of a main table equals
// a fresh build over its table; and that a save undone is named to the clerk.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/rdd/file_names.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "start/all_or_nothing.h"
#include "start/main_tables.h"

namespace zev::test {

// A working directory made from the default installation data, the current directory while
// the object lives; removed with it.
class DefaultDataDir {
public:
    DefaultDataDir() {
        char tmpl[] = "/tmp/zev_crash_XXXXXX";
        path_ = ::mkdtemp(tmpl);
        rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", path_);
        old_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
    ~DefaultDataDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_, old_;
};

// The files of a directory by name, with their bytes.
using DirSnapshot = std::map<std::string, std::string>;

inline DirSnapshot snapshotDir(const std::string& dir) {
    DirSnapshot s;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        s[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return s;
}

// Puts the directory back to a snapshot: files it did not hold go, changed files are rewritten.
inline void restoreDir(const std::string& dir, const DirSnapshot& s) {
    const DirSnapshot now = snapshotDir(dir);
    for (const auto& [name, bytes] : now)
        if (!s.count(name)) std::filesystem::remove(dir + "/" + name);
    for (const auto& [name, bytes] : s) {
        auto it = now.find(name);
        if (it != now.end() && it->second == bytes) continue;
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
}

// The records of a DBF file image, deletion flag included, in record order.
inline std::vector<std::string> dbfRecords(const std::string& bytes) {
    if (bytes.size() < 32) return {};
    auto u = [&](size_t off, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[off + i]);
        return v;
    };
    const uint32_t count = u(4, 4), header = u(8, 2), length = u(10, 2);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count && header + uint64_t(i + 1) * length <= bytes.size(); ++i)
        out.push_back(bytes.substr(header + size_t(i) * length, length));
    return out;
}

// The image of a table's DBF file in a snapshot (its name compared without regard to case).
inline std::string tableImage(const DirSnapshot& s, const std::string& table) {
    for (const auto& [name, bytes] : s)
        if (rdd::sameNameIgnoringCase(name, table + ".dbf")) return bytes;
    return {};
}

// Every index of a main table equals an index built afresh over the table: the same entries
// (key and record), and its own entries in key order.
inline void expectIndexesEqualAScan(const std::string& dir, const std::string& table, const std::string& when) {
    const start::MainTable* t = start::mainTable(table);
    if (!t) return;
    rdd::WorkArea& a = rdd::workspace().area(30);
    ASSERT_TRUE(a.use(table, "CHK", false, false)) << table;
    for (const start::IndexDef& ix : t->indexes) {
        const std::string fresh = "/tmp/zev_chk_" + std::to_string(::getpid()) + "_" + ix.file + ".ntx";
        a.createIndex(fresh, ix.key);
        auto stored = rdd::NtxFile::open(dir + "/" + ix.file + ".ntx", false, true)->entries();
        auto built = rdd::NtxFile::open(fresh, false, true)->entries();
        EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end(),
                                   [](const auto& x, const auto& y) { return x.first < y.first; }))
            << when << ": " << ix.file << " out of order";
        std::sort(stored.begin(), stored.end());
        std::sort(built.begin(), built.end());
        EXPECT_EQ(stored, built) << when << ": " << ix.file << " differs from its table";
        a.orderListClear();
        std::filesystem::remove(fresh);
    }
    a.close();
}

// A save as a crash test runs it: `prepare` opens what the save needs (not counted), `save`
// is the save itself, whose writes are counted and ended at the k-th.
struct SaveUnderTest {
    std::function<void()> prepare;
    std::function<void()> save;
};

constexpr int kEndedAtWrite = 77;

// Runs the save in a child; `killAt` 0 lets it run to its end. Answers the child's exit code:
// 0 when the save ended by itself, kEndedAtWrite when it was ended at write `killAt`.
inline int runSaveInChild(const SaveUnderTest& s, long killAt) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            s.prepare();
            long n = 0;
            if (killAt > 0)
                rdd::setFileOpHook([&n, killAt](const std::string&, rdd::FileOp) {
                    if (++n == killAt) ::_exit(kEndedAtWrite);
                    return 0;
                });
            s.save();
            rdd::workspace().closeAll();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "save in child: %s\n", e.what());
            rc = 3;
        } catch (...) {
            rc = 4;
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct CrashOutcome {
    int points = 0;   // kill points tried
    int before = 0;   // found as before the save after the rollback
    int after = 0;    // found as the save left them
    int told = 0;     // undone and named to the clerk at the start
};

// Kills the save at every write in turn and checks what the start finds (see the head of
// this file). `tables` are the tables the save changes; `description` the save's name.
// The kills run on a copy of `dir` in memory (/dev/shm) where there is one, since every
// kill point costs the save's syncs; `dir` receives what the save left at the end.
inline CrashOutcome crashAtEveryWrite(const std::string& home, const SaveUnderTest& s,
                                      const std::vector<std::string>& tables, const std::string& description) {
    CrashOutcome out;
    rdd::workspace().closeAll();
    std::string dir = home;
    char tmpl[] = "/dev/shm/zev_crash_XXXXXX";
    if (std::filesystem::is_directory("/dev/shm") && ::mkdtemp(tmpl)) {
        dir = tmpl;
        restoreDir(dir, snapshotDir(home));
    }
    std::filesystem::current_path(dir);
    struct Home {
        std::string home, dir;
        ~Home() {
            std::filesystem::current_path(home);
            if (dir != home) {
                restoreDir(home, snapshotDir(dir));
                std::filesystem::remove_all(dir);
            }
        }
    } back{home, dir};
    const DirSnapshot before = snapshotDir(dir);
    if (runSaveInChild(s, 0) != 0) {
        ADD_FAILURE() << "the save did not run to its end";
        return out;
    }
    const DirSnapshot after = snapshotDir(dir);
    auto recordsOf = [&](const DirSnapshot& snap) {
        std::vector<std::vector<std::string>> r;
        for (const std::string& t : tables) r.push_back(dbfRecords(tableImage(snap, t)));
        return r;
    };
    for (const std::string& t : tables) {
        expectIndexesEqualAScan(dir, t, "after the save");
        restoreDir(dir, before);
        expectIndexesEqualAScan(dir, t, "before the save");
        restoreDir(dir, after);
    }
    const auto wanted = recordsOf(before), saved = recordsOf(after);
    EXPECT_NE(wanted, saved) << "the save changed nothing";
    for (long k = 1;; ++k) {
        restoreDir(dir, before);
        const int rc = runSaveInChild(s, k);
        if (rc == 0) break;
        if (rc != kEndedAtWrite) {
            ADD_FAILURE() << "write " << k << ": the child ended with " << rc;
            break;
        }
        ++out.points;
        const std::vector<std::string> undone = start::rollBackInterruptedSaves();
        const DirSnapshot now = snapshotDir(dir);
        const auto found = recordsOf(now);
        const std::string when = "killed at write " + std::to_string(k);
        if (found == wanted) {
            ++out.before;
        } else if (found == saved) {
            ++out.after;
        } else {
            for (size_t i = 0; i < tables.size(); ++i)
                EXPECT_TRUE(found[i] == wanted[i] || found[i] == saved[i]) << when << ": " << tables[i] << " between";
            ADD_FAILURE() << when << ": the tables disagree (some as before, some as after)";
        }
        if (!undone.empty()) {
            ++out.told;
            EXPECT_EQ(found, wanted) << when << ": a save was undone but the tables are not as before";
            EXPECT_EQ(undone, std::vector<std::string>{description}) << when << ": the save undone is not named";
        }
        if (found == saved) {
            EXPECT_TRUE(undone.empty()) << when << ": a finished save was undone";
        }
        for (const auto& [name, bytes] : now) EXPECT_FALSE(rdd::isJournalName(name)) << when << ": " << name << " left";
        // An index file byte for byte as before or after the save equals a scan when that
        // one did (checked below); any other is checked against a scan here.
        for (const std::string& t : tables) {
            const start::MainTable* m = start::mainTable(t);
            bool known = m != nullptr;
            for (size_t i = 0; known && i < m->indexes.size(); ++i) {
                const std::string f = m->indexes[i].file + ".ntx";
                known = now.count(f) && ((before.count(f) && now.at(f) == before.at(f)) ||
                                         (after.count(f) && now.at(f) == after.at(f)));
            }
            if (!known) expectIndexesEqualAScan(dir, t, when);
        }
        if (::testing::Test::HasFatalFailure()) break;
    }
    restoreDir(dir, after);
    std::printf("%s: %d kill points, %d found as before (%d of them told), %d as after\n", description.c_str(),
                out.points, out.before, out.told, out.after);
    return out;
}

// Builds the index files of the main tables as the start-up maintenance does.
inline void buildMainIndexes() {
    rdd::WorkArea& a = rdd::workspace().area(30);
    for (const start::MainTable& t : start::mainTables()) {
        if (!rdd::findFile(t.name, ".dbf")) continue;
        a.use(t.name, "IDX", false, false);
        for (const start::IndexDef& ix : t.indexes) a.createIndex(ix.file, ix.key);
        a.close();
    }
}

// Opens the main tables in their work areas as the start leaves them (exclusive).
inline void openMainTablesAsStarted() {
    rdd::Workspace& ws = rdd::workspace();
    for (const start::StartArea& sa : start::startAreas()) {
        ws.select(sa.area);
        ws.use(false, sa.table, sa.table, false);
        for (const std::string& ix : sa.indexes) ws.current().orderListAdd(ix);
        ws.current().setOrder(1);
    }
    ws.select(1);
}

}  // namespace zev::test

// The hidden copies that pack, zap, copy and index builds write before renaming them into
// place: gone after a failed write (disk full), and erased by the start-up clean-up when a
// killed process left them behind, unless some workstation still holds them. The clean-ups
// erase only plain files under the engine's own names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "child_process.h"
#include "engine_fixture.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal_internal.h"
#include "platform/rdd/undone_saves.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

using test::ChildProcess;
using test::EngineTest;

std::vector<std::string> hiddenFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n[0] == '.') out.push_back(n);
    }
    return out;
}

class LeftoverCopies : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        makeTable("big", {{"NAME", 'C', 200, 0}, {"NOTES", 'M', 10, 0}});
        ws().use(false, "big");
        for (int i = 0; i < 1000; ++i) {
            area().append();
            ev("FIELD->NAME := 'Name " + std::to_string(i) + "'");
            if (i % 2) area().deleteRecord();
        }
        area().close();
    }
    // Runs an operation in a child whose files may not grow beyond `limit` bytes (a full
    // disk); the child reports 0 when the operation failed with a run-time error.
    static int underFileSizeLimit(rlim_t limit, const std::function<void()>& op) {
        ChildProcess child([&](ChildProcess&) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
            try {
                op();
            } catch (const RtError&) {
                return 0;
            }
            return 1;
        });
        return child.join();
    }
};

TEST_F(LeftoverCopies, FailedWritesLeaveNoCopy) {
    struct Case {
        const char* what;
        std::function<void()> op;
    };
    const std::vector<Case> cases = {
        {"pack", [&] {
             ws().use(false, "big");
             area().pack();
         }},
        {"index build", [&] {
             ws().use(false, "big");
             area().createIndex("bign", "NAME+NAME+NAME");
         }},
        {"copy", [&] {
             ws().use(false, "big");
             ev("__DbCopy('kopie')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(underFileSizeLimit(60 * 1024, c.op), 0) << "the write must fail";
        EXPECT_EQ(hiddenFiles(dir().path()), std::vector<std::string>{});
        EXPECT_FALSE(test::fileExists(dir().file("kopie.dbf")));
    }
    ASSERT_TRUE(ws().use(false, "big"));
    EXPECT_EQ(area().lastRec(), 1000u) << "the table is whole";
}

TEST_F(LeftoverCopies, StartUpCleanUpErasesUnheldCopiesOnly) {
    // A process killed in the middle of its work leaves its copies behind.
    ChildProcess killed([](ChildProcess&) {
        FileHandle dbf = FileHandle::createTemp("big.dbf");
        FileHandle ntx = FileHandle::createTemp("bign.ntx");
        dbf.writeAll(0, "x", 1);
        ::_exit(0);  // no clean-up of any kind
        return 0;
    });
    killed.join();
    test::writeFile(dir().file(".big-4711-1.dbf"), "copy in progress, process gone");
    test::writeFile(dir().file(".big-4711-1.dbt"), "copy in progress, process gone");
    test::writeFile(dir().file(".einstellungen"), "not ours");
    ASSERT_EQ(hiddenFiles(dir().path()).size(), 5u);
    // A copy that another workstation is writing right now.
    FileHandle held = FileHandle::createTemp("big.dbf");
    const std::string heldName = std::filesystem::path(held.path()).filename().string();

    removeLeftoverCopies(".");

    auto left = hiddenFiles(dir().path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{".einstellungen", heldName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(test::fileExists(dir().file("big.dbf")));
}

// A name an engine's clean-up erases, and names of other files that only look like it (other
// characters after its prefix); a character more or less at its end looks like it too.
struct EngineName {
    const char* what;
    std::string exact;
    std::vector<std::string> alike;
};

std::vector<EngineName> engineNames() {
    const std::string me = hostName();  // records of undone saves are taken by their host's start
    return {
        {"a journal being made", ".zevjournal-h-1.new.Ab12Cd",
         {".zevjournal-h-1.new.Ab-2Cd", ".zevjournal-h-1x.new.Ab12Cd", ".zevjournal-h.new.Ab12Cd",
          ".zevjournal-h-1.newx.Ab12Cd", ".zevjournal-h-1-1.new.Ab12Cd"}},
        {"a journal's backup", ".zevjournal-h-1-1.jnl-1.bak",
         {".zevjournal-h-1-1.jnl-1x.bak", ".zevjournal-h-1-1.jnl-.bak", ".zevjournal-h-1-x.y.jnl-1.bak",
          ".zevjournal-h.x-1-1.jnl-1.bak", ".zevjournal-h-1-1.jnlx-1.bak"}},
        {"a journal's backup being copied", ".zevjournal-h-1-1.jnl-2.bak.part", {".zevjournal-h-1-1.jnl-2.bak.partx.part"}},
        {"a note of held locks", ".zevholds-h-1.txt", {".zevholds-h-1x.txt", ".zevholds-h-.txt", ".zevholds-h-1-1.txt", ".zevholds-h.x-1.txt"}},
        {"a note of held locks being made", "..zevholds-h-2.txt.Ab12Cd",
         {"..zevholds-h-2x.txt.Ab12Cd", "..zevholds-h-2.txt.Ab-2Cd", "..zevholds-h-2.txt.Ab12Cd.txt.Ab12Cd"}},
        {"a note of a rollback", ".zevrollback-h-1-1.txt",
         {".zevrollback-h-1-1x.txt", ".zevrollback-h-1.txt", ".zevrollback-.txt", ".zevrollback-h-1-1.1.txt"}},
        {"a note of a rollback being made", "..zevrollback-h-1-2.txt.Ab12Cd",
         {"..zevrollback-h-1-2x.txt.Ab12Cd", "..zevrollback-h-1.txt.Ab12Cd", "..zevrollback-h-1-2.txt.Ab1.Cd"}},
        {"a record of an undone save", ".zevundone-" + me + "-1-1.txt",
         {".zevundone-" + me + "-1-1x.txt", ".zevundone-" + me + "-1.txt", ".zevundone-" + me + "-1-1.txt.txt"}},
        {"a record of an undone save being made", "..zevundone-" + me + "-1-2.txt.Ab12Cd",
         {"..zevundone-" + me + "-1-2x.txt.Ab12Cd", "..zevundone-" + me + "-1-2.txt.Ab_2Cd"}},
        {"a copy being written", ".kunden.dbf.Ab12Cd", {".kunden.dbf.Ab-2Cd", ".kunden.dbfx.Ab12Cd"}},
        {"a copy being built", ".kunden-4711-1.dbf", {".kunden-4711-1x.dbf", ".kunden-4711-.dbf"}},
    };
}

// Every clean-up a start runs: the journals' (journals being made, backups, notes), the records
// of undone saves, the copies.
void cleanUp() {
    rollBackLeftJournals(".");
    takeUndoneSaves(".");
    removeLeftoverCopies(".");
}

class CleanUps : public EngineTest {};

// Plain files under the engine's exact names are erased; files whose names only look like one
// (a character more or less at the end, other characters after the prefix) stay as they are.
TEST_F(CleanUps, OnlyTheEnginesExactNamesAreErased) {
    std::vector<std::pair<std::string, std::string>> alike;  // name, what it stands beside
    for (const EngineName& n : engineNames()) {
        test::writeFile(n.exact, "x");
        std::vector<std::string> names = n.alike;
        names.push_back(n.exact + "x");
        names.push_back(n.exact.substr(0, n.exact.size() - 1));
        for (const std::string& name : names) {
            test::writeFile(name, "looks like " + n.exact);
            alike.emplace_back(name, n.what);
        }
    }
    cleanUp();
    for (const EngineName& n : engineNames()) EXPECT_FALSE(std::filesystem::exists(n.exact)) << n.what << " left";
    for (const auto& [name, what] : alike) {
        SCOPED_TRACE(std::string("beside ") + what);
        EXPECT_TRUE(test::fileExists(name) && test::readFile(name).starts_with("looks like ")) << name << " erased";
    }
}

// Under the engine's exact names, what is no plain file stays: an empty directory, a link (its
// target too).
TEST_F(CleanUps, WhatIsNoPlainFileStaysUnderAnEngineName) {
    namespace fs = std::filesystem;
    test::writeFile("ziel.txt", "target");
    std::vector<EngineName> names = engineNames();
    for (const bool link : {false, true}) {
        // A link under a journal's temporary name is met by the look at the journals
        // (journal_scan.cpp), which opens what it finds there, not by a clean-up.
        if (link) std::erase_if(names, [](const EngineName& n) { return isJournalTempName(n.exact); });
        for (const EngineName& n : names) {
            if (link) fs::create_symlink("ziel.txt", n.exact);
            else fs::create_directory(n.exact);
        }
        cleanUp();
        for (const EngineName& n : names) {
            SCOPED_TRACE(std::string(n.what) + (link ? ", a link" : ", a directory"));
            const fs::file_status st = fs::symlink_status(n.exact);
            EXPECT_TRUE(link ? fs::is_symlink(st) : fs::is_directory(st)) << n.exact << " removed";
            fs::remove(n.exact);
        }
        EXPECT_EQ(test::readFile("ziel.txt"), "target");
    }
}

}  // namespace
}  // namespace zev::rdd

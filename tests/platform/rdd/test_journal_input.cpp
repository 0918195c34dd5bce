// A journal found in the working directory at start is untrusted input: a hand-made or
// damaged one is applied not at all, never reaches a file outside the directory, never stops
// the start, and is kept aside and reported instead of deleted.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <functional>
#include <thread>

#include "child_process.h"
#include "journal_sandbox.h"
#include "platform/base/cp850.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/journal_internal.h"
#include "platform/rdd/ntx_builder.h"
#include "platform/rdd/ntx_header.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

namespace fs = std::filesystem;
using namespace jformat;
using namespace zev::literals;
using test::JEntry;
using test::kKeptAside;
using test::kLeftJournal;
using test::kNonce;
using test::makeJournal;

class JournalInput : public ::testing::Test {
protected:
    void SetUp() override { installTableEngine(); }

    // Rolls back what the directory holds; the start must not fail.
    std::vector<std::string> start() {
        damaged_.clear();
        std::vector<std::string> undone;
        EXPECT_NO_THROW(undone = rollBackLeftJournals(".", &damaged_));
        return undone;
    }
    // The journal was applied not at all, kept aside and reported; nothing changed.
    void expectKeptAside(const std::string& problemPart = {}) {
        EXPECT_FALSE(fs::exists(kLeftJournal)) << "no journal left to apply at the next start";
        EXPECT_TRUE(fs::exists(kKeptAside)) << "kept, not deleted";
        ASSERT_EQ(damaged_.size(), 1u);
        EXPECT_EQ(fs::path(damaged_[0].keptAs).filename(), kKeptAside);
        if (!problemPart.empty()) {
            EXPECT_NE(damaged_[0].problem.find(problemPart), std::string::npos) << damaged_[0].problem;
        }
        EXPECT_EQ(box_.state(), box_.before());
    }

    // A journal applied not at all: `file` holds `now` still, the journal is kept aside and
    // reported for that file.
    void expectNotApplied(const std::vector<std::string>& undone, const std::string& file, const std::string& now) {
        EXPECT_TRUE(undone.empty());
        const std::string held = test::readFile(file);
        EXPECT_TRUE(held == now) << "nothing applied: " << held.size() << " bytes of " << now.size();
        EXPECT_TRUE(fs::exists(kKeptAside));
        EXPECT_EQ(damaged_.size(), 1u);
        if (!damaged_.empty()) {
            EXPECT_NE(damaged_[0].problem.find(file), std::string::npos) << damaged_[0].problem;
        }
    }

    test::JournalSandbox box_;
    std::vector<DamagedJournal> damaged_;
};

// Names, offsets and sizes a writer never records, each with a right checksum: the rollback
// would write, cut, delete or move files outside the directory, through links, or grow a
// table to gigabytes.
TEST_F(JournalInput, HostileEntriesAreNeverApplied) {
    const std::string abs = box_.outside() + "/v.dbf";
    const std::vector<std::pair<const char*, std::vector<JEntry>>> cases = {
        {"absolute name", {{kSizeEntry, "t.dbf", 1000, ""}, {kImageEntry, abs, 0, "XXXX"}}},
        {"parent directory", {{kImageEntry, "../outside/v.dbf", 0, "XXXX"}}},
        {"size of a file outside", {{kSizeEntry, "../outside/v.dbf", 0, ""}}},
        {"subdirectory", {{kImageEntry, "sub/t.dbf", 0, "XXXX"}}},
        {"backslash", {{kImageEntry, "..\\outside\\v.dbf", 0, "XXXX"}}},
        {"empty name", {{kImageEntry, "", 0, "XXXX"}}},
        {"300-character name", {{kImageEntry, std::string(296, 'n') + ".dbf", 0, "XXXX"}}},
        {"the journal itself", {{kSizeEntry, kLeftJournal, 0, ""}}},
        {"not a table file", {{kSizeEntry, "notes.txt", 0, ""}}},
        {"a link to a file outside", {{kImageEntry, "link.dbf", 0, "XXXX"}}},
        {"a link loop", {{kSizeEntry, "loop.dbf", 0, ""}}},
        {"size 2^62", {{kSizeEntry, "t.dbf", uint64_t(1) << 62, ""}}},
        {"size of 10 GB", {{kSizeEntry, "t.dbf", uint64_t(10) << 30, ""}}},
        {"size past the images", {{kSizeEntry, "t.dbf", 5000, ""}, {kImageEntry, "t.dbf", 4000, "XXXX"}}},
        {"image at 2^63", {{kImageEntry, "t.dbf", uint64_t(1) << 63, "XXXX"}}},
        {"image past the recorded size", {{kSizeEntry, "t.dbf", 1000, ""}, {kImageEntry, "t.dbf", 998, "XXXX"}}},
        {"made by a rename: a file outside", {{kCreatedEntry, "../outside/victim.txt", 0, ""}}},
        {"made by a rename: a text file", {{kCreatedEntry, "notes.txt", 0, ""}}},
        {"replaced: a table moved out", {{kReplacedEntry, "../outside/t.dbf", 0, "t.dbf"}}},
        {"replaced: a text file moved in", {{kReplacedEntry, "t.dbf", 0, "notes.txt"}}},
        {"replaced: from outside", {{kReplacedEntry, "t.dbf", 0, "../outside/v.dbf"}}},
    };
    for (const auto& [what, entries] : cases) {
        SCOPED_TRACE(what);
        box_.reset();
        test::writeFile(kLeftJournal, makeJournal(entries));
        EXPECT_TRUE(start().empty());
        expectKeptAside();
    }
}

// Two dead saves left journals for the same bytes (the later one took its images after the
// earlier changed them): the newest is rolled back first, so the bytes end as they were
// before both. The older journal has the higher number, so neither names nor the order the
// directory lists them in give the order.
TEST_F(JournalInput, SeveralLeftJournalsAreRolledBackNewestFirst) {
    const uint64_t name = test::JournalSandbox::kTableHeader + 1;
    test::writeFile(".zevjournal-host-1-2.jnl", makeJournal({{kImageEntry, "t.dbf", name, "AAAA"}}, "erste", 100));
    test::writeFile(".zevjournal-host-1-1.jnl", makeJournal({{kImageEntry, "t.dbf", name, "BBBB"}}, "zweite", 200));
    EXPECT_EQ(start().size(), 2u);
    EXPECT_TRUE(damaged_.empty());
    EXPECT_EQ(test::readFile("t.dbf").substr(name, 4), "AAAA");
}

// A bad checksum with sound entries after it is damage (nothing applied); at the end of the
// journal it is the torn tail of a journal being written (the entries before it applied).
TEST_F(JournalInput, DamageInTheMiddleIsNotATornTail) {
    const uint64_t tableSize = box_.before().at("work/t.dbf").size();
    const std::string full = makeJournal({{kSizeEntry, "t.dbf", tableSize, ""},
                                          {kImageEntry, "t.dbf", 200, "1111"},
                                          {kImageEntry, "t.dbf", 300, "2222"},
                                          {kSizeEntry, "t.ntx", 2048, ""},
                                          {kImageEntry, "t.ntx", kNtxPage, "3333"}});
    const size_t lastEntry = full.size() - encodeEntry(kNonce, kImageEntry, "t.ntx", kNtxPage, "3333").size();
    const size_t secondImage = full.find("2222");
    auto flip = [&](size_t at) {
        std::string j = full;
        j[at] ^= 0x10;
        return j;
    };
    struct Case {
        const char* what;
        std::string journal;
        bool applied;       // the journal is applied (up to its torn tail)
        bool lastApplied;   // with its last entry
    } cases[] = {
        {"a bit flipped in the middle", flip(secondImage), false, false},
        {"a bit flipped in a length in the middle", flip(secondImage - 4), false, false},
        {"a bit flipped in the last entry", flip(full.size() - 3), true, false},
        {"cut inside the last entry", full.substr(0, full.size() - 3), true, false},
        {"cut after the last entry's head", full.substr(0, lastEntry + 5), true, false},
        {"zeros after the last entry", full + std::string(4096, '\0'), true, true},
        {"whole", full, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.reset();
        test::writeFile(kLeftJournal, c.journal);
        const std::vector<std::string> undone = start();
        if (!c.applied) {
            EXPECT_TRUE(undone.empty()) << "the clerk is not told it was undone";
            expectKeptAside("Eintrag mit falscher");
            continue;
        }
        EXPECT_EQ(undone, std::vector<std::string>{"Rechnung"});
        EXPECT_TRUE(damaged_.empty());
        EXPECT_FALSE(fs::exists(kLeftJournal));
        const std::string t = test::readFile("t.dbf");
        EXPECT_EQ(t.substr(200, 4), "1111");
        EXPECT_EQ(t.substr(300, 4), "2222");
        EXPECT_EQ(test::readFile("t.ntx").substr(kNtxPage, 4) == "3333", c.lastApplied);
    }
}

// A journal whose head fails is damaged (kept, told why, in the program's code page); a blank
// head is a committed save and an empty file one that never began: both go without a word
// and change nothing.
TEST_F(JournalInput, HeadOfAJournal) {
    const std::string j = makeJournal({{kImageEntry, "t.dbf", 0, "1111"}});
    std::string badCrc = j;
    badCrc[30] ^= 1;  // in the description
    std::string blank = j;
    std::fill(blank.begin(), blank.begin() + 8, '\0');
    std::string version = j;
    version[8] = 2;
    for (const auto& [what, bytes, told] : std::vector<std::tuple<const char*, std::string, std::string>>{
             {"header checksum", badCrc, "Prüfsumme des Kopfes falsch"_cp},
             {"unknown version", version, "Kopf unvollständig oder unbekannte Version"_cp},
             {"not a journal", "Hallo Welt", "Kennung fehlt"},
             {"cut inside the header", j.substr(0, 20), "Kopf unvollständig oder unbekannte Version"_cp},
             {"cut inside the description", j.substr(0, 31), "Kopf unvollständig"_cp},
             {"blank head", blank, ""},
             {"empty", "", ""}}) {
        SCOPED_TRACE(what);
        box_.reset();
        test::writeFile(kLeftJournal, bytes);
        EXPECT_TRUE(start().empty());
        if (!told.empty()) {
            expectKeptAside(told);
        } else {
            EXPECT_TRUE(damaged_.empty());
            EXPECT_FALSE(fs::exists(kLeftJournal));
            EXPECT_FALSE(fs::exists(kKeptAside));
            EXPECT_EQ(box_.state(), box_.before());
        }
    }
}

// A huge sparse journal is read entry by entry: the start neither runs out of memory nor
// waits long, and the journal is kept aside.
TEST_F(JournalInput, HugeSparseJournalEndsQuickly) {
    test::writeFile(kLeftJournal, makeJournal({{kImageEntry, "t.dbf", 0, "1111"}}) +
                                      encodeEntry(kNonce, kImageEntry, "t.dbf", 0, std::string(64, 'x')).substr(0, 20));
    ASSERT_EQ(::truncate(kLeftJournal, off_t(64) << 30), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(start().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    expectKeptAside();
}

// Two journals kept aside from the same name do not overwrite each other, and a journal's
// backups move with it (the start's clean-up would erase them once the journal is gone).
TEST_F(JournalInput, KeptAsideWithItsBackups) {
    test::writeFile(kLeftJournal, "damaged");
    test::writeFile(std::string(kLeftJournal) + "-1.bak", "old table");
    start();
    test::writeFile(kLeftJournal, "damaged again");
    start();
    EXPECT_EQ(test::readFile(kKeptAside), "damaged");
    EXPECT_EQ(test::readFile(std::string(kKeptAside) + "-1.bak"), "old table");
    EXPECT_EQ(test::readFile(std::string(kKeptAside) + "-2"), "damaged again");
    ASSERT_EQ(damaged_.size(), 1u);
    EXPECT_EQ(fs::path(damaged_[0].keptAs).filename(), std::string(kKeptAside) + "-2");
}

// A journal that would leave a sound table unusable is damage even with every checksum
// right: cut below its header (to nothing, say), or with a header written that disagrees
// with the file (its version, lengths, record count or field descriptors). A journal that puts
// back a header and size that agree (what a save records) is applied.
TEST_F(JournalInput, AJournalNeverBreaksATablesHeader) {
    auto makeTable = [] {
        ::unlink("r.dbf");
        DbfFile::create("r.dbf", DbfStructure::make({{"NAME", 'C', 8, 0}, {"N", 'N', 5, 0}}, "r.dbf"));
        auto t = DbfFile::open("r.dbf", {false, false});
        for (const char* rec : {" Erster      1", " Zweiter     2", " Dritter     3"}) t->appendRecord(rec, false);
        t->commit();
    };
    makeTable();
    const std::string table = test::readFile("r.dbf");
    const uint64_t headerLen = 32 + 2 * 32 + 2, recLen = 14;
    ASSERT_EQ(table.size(), headerLen + 3 * recLen + 1);
    auto count = [](uint32_t n) {
        std::string c(4, '\0');
        for (int i = 0; i < 4; ++i) c[i] = static_cast<char>(n >> (8 * i));
        return c;
    };
    struct Case {
        const char* what;
        std::vector<JEntry> entries;
        bool applied;
    } cases[] = {
        {"cut to nothing", {{kSizeEntry, "r.dbf", 0, ""}}, false},
        {"cut inside the header", {{kSizeEntry, "r.dbf", 40, ""}}, false},
        {"cut inside the records the header counts", {{kSizeEntry, "r.dbf", headerLen + recLen, ""}}, false},
        {"version overwritten", {{kImageEntry, "r.dbf", 0, "\xFF"}}, false},
        {"record count past the end", {{kImageEntry, "r.dbf", 4, count(1000)}}, false},
        {"header length changed", {{kImageEntry, "r.dbf", 8, "\x21"}}, false},
        {"record length changed", {{kImageEntry, "r.dbf", 10, "\x20"}}, false},
        {"a field's type overwritten", {{kImageEntry, "r.dbf", 32 + 11, "X"}}, false},
        {"the header's end overwritten", {{kImageEntry, "r.dbf", headerLen - 2, "AB"}}, false},
        {"a header image and a cut that agree",
         {{kSizeEntry, "r.dbf", headerLen + recLen + 1, ""}, {kImageEntry, "r.dbf", 4, count(1)}}, true},
        {"a record put back", {{kImageEntry, "r.dbf", headerLen + recLen, " Anderer     9"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.reset();
        makeTable();
        test::writeFile(kLeftJournal, makeJournal(c.entries));
        const std::vector<std::string> undone = start();
        if (!c.applied) {
            EXPECT_TRUE(undone.empty());
            EXPECT_EQ(test::readFile("r.dbf"), table) << "nothing applied";
            ASSERT_EQ(damaged_.size(), 1u);
            EXPECT_NE(damaged_[0].problem.find("r.dbf"), std::string::npos) << damaged_[0].problem;
            EXPECT_TRUE(fs::exists(kKeptAside));
            continue;
        }
        EXPECT_EQ(undone, std::vector<std::string>{"Rechnung"});
        EXPECT_TRUE(damaged_.empty());
        EXPECT_NO_THROW(DbfFile::open("r.dbf", {false, false})) << "the table opens";
    }
}

// A journal that would cut a sound memo or index file is damage, as one that would cut a table
// below its header: below the file's header, an index off its pages or below its root page, a
// memo file below the memos its header says it holds. What a save records (the size before it
// appended a memo, at the end of the last memo's text, or before it added an index page, with
// the header as it was) is applied.
TEST_F(JournalInput, AJournalNeverCutsAMemoOrAnIndex) {
    auto le32 = [](uint32_t n) {
        std::string c(4, '\0');
        for (int i = 0; i < 4; ++i) c[i] = static_cast<char>(n >> (8 * i));
        return c;
    };
    // A memo file of `notes` notes, one block each: the last one written only as far as its
    // text and end mark, as a memo is appended.
    auto memos = [&](uint32_t notes) {
        std::string m = le32(notes + 1) + std::string(508, '\0');
        for (uint32_t i = 1; i <= notes; ++i) {
            const std::string text = "Notiz " + std::to_string(i) + "\x1A\x1A";
            m += i < notes ? text + std::string(512 - text.size(), '\0') : text;
        }
        return m;
    };
    const std::string memo24 = memos(24), memo25 = memos(25);
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) keys.push_back(std::to_string(100000 + i * 7));
    {
        NtxBuilder b(10);
        for (size_t i = 0; i < keys.size(); ++i) b.add(keys[i], static_cast<uint32_t>(i + 1));
        b.write("x.ntx", NtxHeader::make(10, 0, "CODE", false));
    }
    const std::string index = test::readFile("x.ntx");
    ASSERT_EQ(index.size() % kNtxPage, 0u);
    const uint64_t root = static_cast<uint8_t>(index[4]) | static_cast<uint8_t>(index[5]) << 8 |
                          static_cast<uint8_t>(index[6]) << 16;
    ASSERT_GT(index.size(), 3 * kNtxPage);
    const std::string pageAdded = index + std::string(kNtxPage, 'p');
    struct Case {
        const char* what;
        std::string file, now;  // the file and what it holds when the journal is met
        std::vector<JEntry> entries;
        std::string after;      // what it holds once the journal is applied ("": not applied)
    } cases[] = {
        {"a memo file cut to nothing", "b.dbt", memo25, {{kSizeEntry, "b.dbt", 0, ""}}, ""},
        {"a memo file cut inside its header", "b.dbt", memo25, {{kSizeEntry, "b.dbt", 100, ""}}, ""},
        {"a memo file cut to its header", "b.dbt", memo25, {{kSizeEntry, "b.dbt", 512, ""}}, ""},
        {"a memo file cut inside its memos", "b.dbt", memo25, {{kSizeEntry, "b.dbt", 10 * 512, ""}}, ""},
        {"a memo file cut where its last memo starts", "b.dbt", memo25, {{kSizeEntry, "b.dbt", 25 * 512, ""}}, ""},
        {"a memo file cut inside its last memo", "b.dbt", memo25, {{kSizeEntry, "b.dbt", 25 * 512 + 4, ""}}, ""},
        {"a memo file cut below the next free block put back", "b.dbt", memo25,
         {{kSizeEntry, "b.dbt", 512, ""}, {kImageEntry, "b.dbt", 0, le32(20)}}, ""},
        {"a memo the save appended taken away", "b.dbt", memo25,
         {{kSizeEntry, "b.dbt", memo24.size(), ""}, {kImageEntry, "b.dbt", 0, le32(25)}}, memo24},
        {"an index cut to nothing", "x.ntx", index, {{kSizeEntry, "x.ntx", 0, ""}}, ""},
        {"an index cut inside its header", "x.ntx", index, {{kSizeEntry, "x.ntx", 500, ""}}, ""},
        {"an index cut to its header", "x.ntx", index, {{kSizeEntry, "x.ntx", kNtxPage, ""}}, ""},
        {"an index cut inside a page", "x.ntx", index, {{kSizeEntry, "x.ntx", index.size() - 100, ""}}, ""},
        {"an index cut below its root page", "x.ntx", index, {{kSizeEntry, "x.ntx", root, ""}}, ""},
        {"a page the save added taken away", "x.ntx", pageAdded, {{kSizeEntry, "x.ntx", index.size(), ""}}, index},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.reset();
        test::writeFile(c.file, c.now);
        test::writeFile(kLeftJournal, makeJournal(c.entries));
        const std::vector<std::string> undone = start();
        if (c.after.empty()) {
            expectNotApplied(undone, c.file, c.now);
            continue;
        }
        EXPECT_EQ(undone, std::vector<std::string>{"Rechnung"});
        EXPECT_TRUE(damaged_.empty());
        const std::string after = test::readFile(c.file);
        EXPECT_TRUE(after == c.after) << after.size() << " bytes, " << c.after.size() << " expected";
    }
}

// A journal never writes into, cuts or takes away a file that is no table, memo or index of
// the engine's, whatever its name: the help texts (f1.dbf, f1_*.dbf) are plain text under a
// table's name, and a text may lie under a memo's or an index's name. Cut to nothing or
// inside, given an image inside (beside a sound image of a table, which is not applied
// either) or a header that would make it a table, memo or index, said to be made by a rename
// of the save (with the mark of what it holds, or with an old file to put back over it), such
// a file stays as it is byte for byte, and the journal is kept aside and told; met by the
// support tool it is left for the start and no save is said to be undone. A table whose header and size a crash left apart is still put
// back (its kind is a table's).
TEST_F(JournalInput, AJournalNeverTouchesAFileThatIsNoTableMemoOrIndex) {
    const std::string help = test::JournalSandbox::helpText();
    const std::string page(kNtxPage, 't');
    const std::string tableHeader =
        DbfStructure::make({{"NAME", 'C', 10, 0}}, "f1.dbf").serialize() + std::string("\x1A");
    const std::string record(test::JournalSandbox::kRecord, 'X');
    const std::string backup = std::string(kLeftJournal) + "-1.bak";
    struct Case {
        const char* what;
        std::string file;  // a help text, or a text made under a memo's or an index's name
        std::vector<JEntry> entries;
        bool planted = false;  // the journal's backup planted beside it
    } cases[] = {
        {"a help file cut to nothing", "f1.dbf", {{kSizeEntry, "f1.dbf", 0, ""}}},
        {"a help file cut inside", "f1_AK.dbf", {{kSizeEntry, "f1_AK.dbf", 100, ""}}},
        {"a help file cut below a table's header put back",
         "f1.dbf",
         {{kSizeEntry, "f1.dbf", 32 + 32 + 1, ""},
          {kImageEntry, "f1.dbf", 0, std::string("\x03\x7A\x0C\x11\0\0\0\0\x41\0\x0B\0", 12)}}},
        {"a help file given an image inside", "f1_AK.dbf", {{kImageEntry, "f1_AK.dbf", 100, "Rechnung 4711"}}},
        {"a help file given a table's whole header", "f1.dbf", {{kImageEntry, "f1.dbf", 0, tableHeader}}},
        {"a help file given an image beside a record of a table",
         "f1_AK.dbf",
         {{kImageEntry, "t.dbf", test::JournalSandbox::kTableHeader, record}, {kImageEntry, "f1_AK.dbf", 2000, "x"}}},
        {"a help file given an image past its end", "f1.dbf",
         {{kSizeEntry, "f1.dbf", help.size() + 10, ""}, {kImageEntry, "f1.dbf", help.size(), "0123456789"}}},
        {"a text under a memo's name cut", "f1.dbt", {{kSizeEntry, "f1.dbt", 600, ""}}},
        {"a text under a memo's name given an image", "f1.dbt", {{kImageEntry, "f1.dbt", 600, "Notiz"}}},
        {"a text under an index's name cut", "f1.ntx", {{kSizeEntry, "f1.ntx", kNtxPage, ""}}},
        {"a text under an index's name given an image", "f1.ntx", {{kImageEntry, "f1.ntx", kNtxPage + 8, "Seite"}}},
        {"a text under an index's name given an index's header", "f1.ntx",
         {{kImageEntry, "f1.ntx", 0, NtxHeader::make(5, 0, "N", false).serialize()}}},
        {"a help file made by the save, by its mark", "f1.dbf",
         {{kCreatedEntry, "f1.dbf", madeFileMark(kNonce, help.size(), help), ""}}},
        {"a help file put over an old file by the save", "f1_AK.dbf", {{kReplacedEntry, "f1_AK.dbf", 0, backup}}, true},
        {"a help file put over an old file by the save, then written", "f1.dbf",
         {{kReplacedEntry, "f1.dbf", 0, backup}, {kImageEntry, "f1.dbf", 0, tableHeader}}, true},
    };
    const std::string tool = std::string("'") + ZEV_BINARY_DIR + "/zevtool' ";
    for (const Case& c : cases) {
        for (const bool byTheTool : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byTheTool ? ", met by the support tool" : ", met at the start"));
            box_.reset();
            std::map<std::string, std::string> expected = box_.before();
            const std::string rel = "work/" + c.file;
            if (!expected.count(rel)) {
                expected[rel] = c.file.ends_with(".ntx") ? help.substr(0, kNtxPage) + page + page : help;
                test::writeFile(c.file, expected[rel]);
            }
            test::writeFile(kLeftJournal, makeJournal(c.entries));
            if (c.planted) test::writeFile(backup, box_.before().at("work/t.dbf"));
            if (byTheTool) {
                const std::string said = test::run(tool + "dump t 2>&1 >/dev/null");
                EXPECT_EQ(said.find("gemacht"), std::string::npos) << said;
                EXPECT_TRUE(fs::exists(kLeftJournal)) << "left for the start";
            }
            EXPECT_TRUE(start().empty()) << "no save is said to be undone";
            const auto now = box_.state();
            for (const auto& [name, bytes] : expected) {
                EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name << " changed";
            }
            EXPECT_FALSE(fs::exists(kLeftJournal));
            EXPECT_TRUE(fs::exists(kKeptAside));
            EXPECT_EQ(damaged_.size(), 1u);
            if (!damaged_.empty()) {
                EXPECT_NE(damaged_[0].problem.find(c.file), std::string::npos) << damaged_[0].problem;
                EXPECT_NE(damaged_[0].problem.find("nichts zurückgeschrieben"_cp), std::string::npos)
                    << damaged_[0].problem;
            }
        }
    }
    // A table a save appended to, its header written and its record not (a power cut between
    // them): the journal cuts it back and puts the header back.
    box_.reset();
    ::unlink("r.dbf");
    DbfFile::create("r.dbf", DbfStructure::make({{"NAME", 'C', 8, 0}}, "r.dbf"));
    {
        auto t = DbfFile::open("r.dbf", {false, false});
        t->appendRecord(" Erster  ", false);
        t->commit();
    }
    const std::string table = test::readFile("r.dbf");
    std::string torn = table.substr(0, table.size() - 1) + " Zwe";  // the second record begun over the end mark
    torn[4] = 2;                                                     // and counted
    test::writeFile("r.dbf", torn);
    test::writeFile(kLeftJournal, makeJournal({{kSizeEntry, "r.dbf", table.size(), ""},
                                               {kImageEntry, "r.dbf", 0, table.substr(0, 12)},
                                               {kImageEntry, "r.dbf", table.size() - 1, "\x1A"}}));
    EXPECT_EQ(start(), std::vector<std::string>{"Rechnung"});
    EXPECT_TRUE(damaged_.empty());
    EXPECT_TRUE(test::readFile("r.dbf") == table);
}

// A journal's backup that is a second name of a file outside the directory is never renamed
// back or written into: another process plants it beside a journal that puts back an index
// page and names the backup as the index's old file, and announces it as a workstation does
// (or writes something else into the cue, which makes the whole directory looked at). A
// running workstation meets it at its next lock and leaves it for the start; the start keeps
// it aside and tells. The outside file and the index stay as they were throughout.
TEST_F(JournalInput, ABackupLinkedOutsideIsNeverWrittenInto) {
    const std::string backup = std::string(kLeftJournal) + "-1.bak";
    const struct Case {
        const char* what;
        bool running;   // a workstation watches the directory before the journal is planted
        bool announced; // announced by name, else 8 bytes appended to the cue
    } cases[] = {
        {"met at a start", false, true},
        {"met at a lock, announced", true, true},
        {"met at a lock, the cue written over", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.reset();
        if (c.running) {
            ASSERT_TRUE(start().empty());
        }
        struct stat indexBefore {};
        ASSERT_EQ(::stat("t.ntx", &indexBefore), 0);
        auto unchanged = [&] {
            EXPECT_EQ(test::readFile(box_.outside() + "/victim.txt"), "victim");
            struct stat indexAfter {};
            ASSERT_EQ(::stat("t.ntx", &indexAfter), 0);
            EXPECT_EQ(indexAfter.st_ino, indexBefore.st_ino) << "the index is still its own file";
            EXPECT_TRUE(test::readFile("t.ntx") == box_.before().at("work/t.ntx"));
        };
        test::ChildProcess planter([&](test::ChildProcess&) {
            if (::link((box_.outside() + "/victim.txt").c_str(), backup.c_str()) != 0) return 10;
            test::writeFile(kLeftJournal, makeJournal({{kImageEntry, "t.ntx", 0, "JOURNAL!"},
                                                       {kReplacedEntry, "t.ntx", 0, backup}}));
            if (c.announced) jrnl::announceJournal(box_.work(), std::string(kLeftJournal) + ".new", kLeftJournal);
            else std::ofstream(".zevjournals", std::ios::app) << "12345678";
            return 0;
        });
        ASSERT_EQ(planter.join(), 0);
        if (c.running) {
            // A cue not in the announcements' form makes the whole directory looked at, at
            // most twice a second (waited for up to a minute, as on a machine at load 20).
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool seen = false;
            while (!(seen = journal::leftJournalToCheck()) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_TRUE(seen) << "a lock looks at it";
            EXPECT_TRUE(journal::checkLeftJournals());
            unchanged();
            EXPECT_TRUE(fs::exists(kLeftJournal)) << "left for the start";
            EXPECT_FALSE(journal::leftJournalToCheck()) << "looked at once";
        }
        EXPECT_TRUE(start().empty());
        unchanged();
        ASSERT_EQ(damaged_.size(), 1u) << "kept aside and told";
        EXPECT_NE(damaged_[0].problem.find("mehreren Namen"), std::string::npos) << damaged_[0].problem;
    }
}

// A journal that says its save made a file by a rename, which its rollback removes, is applied
// only when the file is that save's own. One that names a table, index or memo that was there
// (with no mark, another file's mark, or after entries that show the file was there before
// the save) is damage: met at the start it is kept aside and told, met at a running
// workstation's lock (announced as a workstation announces) it is left for the start; no file
// is removed. A file the save made, with its mark, is removed with the save.
TEST_F(JournalInput, OnlyAFileTheSaveMadeIsRemovedWithIt) {
    auto markOf = [](const std::string& bytes) { return madeFileMark(kNonce, bytes.size(), bytes); };
    const std::string table = box_.before().at("work/t.dbf");
    // A table the save made (as t.dbf is), and the same as the save wrote to it after it made
    // it: its first record changed and a record appended.
    const uint64_t first = test::JournalSandbox::kTableHeader, recLen = test::JournalSandbox::kRecord;
    const std::string writtenTable = table.substr(0, first) + std::string(recLen, 'X') +
                                     table.substr(first + recLen, table.size() - first - recLen - 1) +
                                     std::string(recLen, 'Y') + "\x1A";
    const struct Case {
        const char* what;
        std::vector<JEntry> entries;
        bool applied;
    } cases[] = {
        {"a table, no mark", {{kCreatedEntry, "t.dbf", 0, ""}}, false},
        {"an index, no mark", {{kCreatedEntry, "t.ntx", 0, ""}}, false},
        {"a memo, no mark", {{kCreatedEntry, "u.dbt", 0, ""}}, false},
        {"a table, the mark of other bytes", {{kCreatedEntry, "t.dbf", markOf("neu"), ""}}, false},
        {"a table written before, its own mark",
         {{kImageEntry, "t.dbf", 0, table.substr(0, 4)}, {kCreatedEntry, "t.dbf", markOf(table), ""}}, false},
        {"a table made by the save", {{kCreatedEntry, "neu.dbf", markOf(table), ""}}, true},
        {"a table made and written by the save",
         {{kCreatedEntry, "neu.dbf", markOf(table), ""},
          {kImageEntry, "neu.dbf", first, table.substr(first, recLen)},
          {kSizeEntry, "neu.dbf", table.size(), ""},
          {kImageEntry, "neu.dbf", table.size() - 1, "\x1A"}},
         true},
    };
    // The files of the directory but the cue and the records of saves undone.
    auto files = [](std::map<std::string, std::string> state) {
        std::erase_if(state, [](const auto& f) { return f.first.starts_with("work/.zev"); });
        return state;
    };
    for (const Case& c : cases) {
        for (const bool atLock : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (atLock ? ", met at a lock" : ", met at the start"));
            box_.reset();
            if (atLock) {
                ASSERT_TRUE(start().empty());
            }
            const bool made = c.applied;
            if (c.applied) test::writeFile("neu.dbf", c.entries.size() > 1 ? writtenTable : table);
            test::ChildProcess planter([&](test::ChildProcess&) {
                test::writeFile(kLeftJournal, makeJournal(c.entries));
                if (atLock) jrnl::announceJournal(box_.work(), ".zevjournal-host-1.new.abcdef", kLeftJournal);
                return 0;
            });
            ASSERT_EQ(planter.join(), 0);
            std::vector<std::string> undone;
            if (atLock) {
                EXPECT_TRUE(journal::leftJournalToCheck()) << "a lock looks at it";
                EXPECT_TRUE(journal::checkLeftJournals());
                EXPECT_EQ(fs::exists(kLeftJournal), !made) << "a damaged journal is left for the start";
                EXPECT_EQ(files(box_.state()), box_.before());
            }
            if (!atLock || !made) undone = start();
            if (made) {
                EXPECT_EQ(undone.empty(), atLock) << "the start undoes it, unless a lock has";
                EXPECT_TRUE(damaged_.empty());
            } else {
                EXPECT_TRUE(undone.empty());
                ASSERT_EQ(damaged_.size(), 1u) << "kept aside and told";
                EXPECT_NE(damaged_[0].problem.find("Speicherung"), std::string::npos) << damaged_[0].problem;
                EXPECT_TRUE(fs::exists(kKeptAside));
            }
            EXPECT_FALSE(fs::exists(kLeftJournal));
            EXPECT_EQ(files(box_.state()), box_.before()) << "no file that was there is removed or changed";
            EXPECT_FALSE(fs::exists("neu.dbf")) << "what the save made is gone";
        }
    }
}

// True once a running workstation's lock finds a journal to look at, asked until `within` has
// passed (announcements that may have been missed make the whole directory looked at, at most
// twice a second; a machine at load 20 takes much longer).
bool aLockLooksWithin(std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    bool seen = false;
    while (!(seen = journal::leftJournalToCheck()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return seen;
}

// What may be under the cue's name instead of a cue.
struct HostileCue {
    const char* what;
    std::function<bool()> plant;
};
std::vector<HostileCue> hostileCues() {
    std::vector<HostileCue> cues = {
        {"a link to /dev/zero", [] { return ::symlink("/dev/zero", ".zevjournals") == 0; }},
        {"a pipe", [] { return ::mkfifo(".zevjournals", 0666) == 0; }},
        {"a sparse file of 2 GB",
         [] {
             test::writeFile(".zevjournals", "");
             return ::truncate(".zevjournals", off_t(2) << 30) == 0;
         }},
        {"an empty directory", [] { return ::mkdir(".zevjournals", 0777) == 0; }},
        {"a directory holding a file",
         [] {
             if (::mkdir(".zevjournals", 0777) != 0) return false;
             test::writeFile(".zevjournals/x", "x");
             return true;
         }},
    };
    // Planted in the place of the cue a start made.
    for (HostileCue& c : cues) c.plant = [plant = c.plant] { return (::unlink(".zevjournals"), plant()); };
    return cues;
}

// A field of /proc/self/status in kB ("VmHWM", "VmSize").
long statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Runs `body` in a child process whose memory may grow by 1 GB at most (not under a
// sanitizer, which maps its shadow at the start); its exit code, or -1 when it had not ended
// after two minutes (it hangs: killed then).
int inBoundedChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlim_t most = static_cast<rlim_t>(statusKb("VmSize") + (1L << 20)) * 1024;
        const struct rlimit r {most, most};
        ::setrlimit(RLIMIT_AS, &r);
#endif
        int rc = 1;
        try {
            rc = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 2;
        }
        ::_exit(rc);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// What is under the cue's name is no cue: a link to an endless device, a pipe nobody writes,
// a sparse file of 2 GB, a directory. The start and a running workstation's next lock neither
// wait for it nor read more than a cue can hold; they take it as a damaged cue and look at the
// whole directory, so the journal a workstation that died left beside it is rolled back.
TEST_F(JournalInput, ACueThatIsNoFileOfTheDirectoryIsTakenAsDamaged) {
    for (const HostileCue& cue : hostileCues()) {
        for (const bool atLock : {false, true}) {
            SCOPED_TRACE(std::string(cue.what) + (atLock ? ", met at a lock" : ", met at the start"));
            box_.reset();
            const int rc = inBoundedChild([&] {
                const long peakBefore = statusKb("VmHWM");
                std::vector<DamagedJournal> damaged;
                if (atLock && !rollBackLeftJournals(".", &damaged).empty()) return 10;
                if (!cue.plant()) return 11;
                test::writeFile(kLeftJournal, makeJournal({{kImageEntry, "t.ntx", kNtxPage, "JOURNAL!"}}));
                std::vector<std::string> undone;
                if (!atLock) {
                    undone = rollBackLeftJournals(".", &damaged);
                } else {
                    if (!aLockLooksWithin(std::chrono::seconds(20))) return 12;
                    if (!journal::checkLeftJournals()) return 13;
                    undone = {"Rechnung"};
                }
                if (undone != std::vector<std::string>{"Rechnung"} || fs::exists(kLeftJournal)) return 14;
                if (test::readFile("t.ntx").substr(kNtxPage, 8) != "JOURNAL!") return 15;
                const long grown = statusKb("VmHWM") - peakBefore;
                if (grown > 64 * 1024) {
                    std::fprintf(stderr, "memory grew by %ld kB\n", grown);
                    return 16;
                }
                return 0;
            });
            EXPECT_EQ(rc, 0) << "-1: hung; 2: failed; 12: the lock saw no journal to look at; "
                                "14/15: the journal was not rolled back; 16: read more than a cue holds";
        }
    }
}

// Whatever is under the cue's name, a save goes on: a link to /dev/zero, a pipe, a sparse file
// of 2 GB, an empty directory (taken away) or a directory holding a file (left: its journal
// goes without an announcement). A workstation that dies in such a save leaves a journal that
// a running workstation rolls back at its next lock (it takes the cue for a damaged one and
// looks at the whole directory), and so does a start.
TEST_F(JournalInput, ASaveGoesOnWhateverIsUnderTheCuesName) {
    const std::string changed = " Anderer     9";
    auto makeTable = [] {
        DbfFile::create("r.dbf", DbfStructure::make({{"NAME", 'C', 8, 0}, {"N", 'N', 5, 0}}, "r.dbf"));
        auto t = DbfFile::open("r.dbf", {false, false});
        t->appendRecord(" Erster      1", false);
        t->commit();
    };
    auto firstRecord = [] { return test::readFile("r.dbf").substr(32 + 2 * 32 + 2, 14); };
    enum class End { saved, diedMetAtALock, diedMetAtAStart };
    for (const HostileCue& cue : hostileCues()) {
        for (const End end : {End::saved, End::diedMetAtALock, End::diedMetAtAStart}) {
            SCOPED_TRACE(std::string(cue.what) + (end == End::saved ? ", saved" : end == End::diedMetAtALock ? ", died, met at a lock" : ", died, met at a start"));
            box_.reset();
            makeTable();
            const std::string original = firstRecord();
            ASSERT_TRUE(start().empty());
            ASSERT_TRUE(cue.plant());
            test::ChildProcess saver([&](test::ChildProcess&) {
                if (!rollBackLeftJournals(".").empty()) return 11;
                if (end != End::saved) {
                    setFileOpHook([](const std::string& path, FileOp op) {
                        if (op == FileOp::sync && !isJournalName(path)) ::_exit(99);
                        return 0;
                    });
                }
                auto t = DbfFile::open("r.dbf", {true, false});
                Transaction save("Rechnung");
                if (!t->lockRecord(1)) return 10;
                t->writeRecord(1, changed.data());
                t->flush();
                save.commit();
                return 0;
            });
            const int rc = saver.join();
            if (end == End::saved) {
                EXPECT_EQ(rc, 0) << "the save went on";
                EXPECT_EQ(firstRecord(), changed);
                continue;
            }
            ASSERT_EQ(rc, 99) << "died in its commit";
            ASSERT_EQ(firstRecord(), changed) << "its change reached the table";
            if (end == End::diedMetAtALock) {
                EXPECT_TRUE(aLockLooksWithin(std::chrono::seconds(20))) << "a lock looks at it";
                EXPECT_TRUE(journal::checkLeftJournals());
            } else {
                EXPECT_EQ(start(), std::vector<std::string>{"Rechnung"});
            }
            EXPECT_EQ(firstRecord(), original) << "rolled back";
            for (const auto& e : fs::directory_iterator(".")) EXPECT_FALSE(isJournalName(e.path().string())) << e.path();
        }
    }
}

// A memo or index file that is damaged already is judged by its size alone: a journal that
// cuts one whose size is sound (its header not) below its header or inside a page is damage,
// as it is for a sound file; one whose size is not sound now (a torn page at its end) is no
// concern of the journal's, which gives it back the size it recorded. So is one that was
// damaged already when the save met it (a file the engine opens, of no whole pages or shorter
// than a memo block) and is shorter still now: the journal gives it back as it was, and the
// rest of the save with it, rather than being kept aside with all of its files left half saved.
TEST_F(JournalInput, AFileDamagedAlreadyIsJudgedByItsSize) {
    // A sound index and a sound memo file, each with a torn piece after its end.
    {
        NtxBuilder b(10);
        for (uint32_t i = 1; i <= 40; ++i) b.add(std::to_string(100000 + i), i);
        b.write("sound.ntx", NtxHeader::make(10, 0, "CODE", false));
    }
    const std::string index = test::readFile("sound.ntx");
    ::unlink("sound.ntx");
    std::string memo = std::string("\x03\0\0\0", 4) + std::string(508, '\0');
    for (int i = 1; i <= 2; ++i) {
        const std::string text = "Notiz " + std::to_string(i) + "\x1A\x1A";
        memo += text + std::string(512 - text.size(), '\0');
    }
    // Damaged already when a save met them, yet opened: an index with half a page after its
    // pages, a memo file shorter than its header block.
    const std::string halfPaged = index + std::string(512, 'n'), shortMemo = memo.substr(0, 300);
    struct Case {
        const char* what;
        std::string file, now;  // what the file holds when the journal is met
        uint64_t size;          // the journal's size of it
        bool applied;
        std::string image = {};  // the journal's before-image of the file at 0, if any
    } cases[] = {
        {"an index with a damaged header cut inside a page", "t.ntx", test::JournalSandbox::pattern(2048, 'n'), 1500, false},
        {"an index with a damaged header cut inside its header", "t.ntx", test::JournalSandbox::pattern(2048, 'n'), 600, false},
        {"a memo file with a damaged header cut inside its header", "u.dbt", test::JournalSandbox::pattern(1024, 'm'), 100, false},
        {"a torn index given back its size", "t.ntx", index + std::string(100, 'n'), index.size(), true},
        {"a torn memo file given back its size", "u.dbt", memo + std::string(100, 'm'), memo.size(), true},
        {"an index of no whole pages, cut shorter still, given back as it was", "t.ntx", halfPaged.substr(0, 1500),
         halfPaged.size(), true, halfPaged},
        {"a memo file shorter than a block, cut shorter still, given back as it was", "u.dbt", shortMemo.substr(0, 100),
         shortMemo.size(), true, shortMemo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.reset();
        test::writeFile(c.file, c.now);
        std::vector<test::JEntry> entries{{kSizeEntry, c.file, c.size, ""}};
        if (!c.image.empty()) entries.push_back({kImageEntry, c.file, 0, c.image});
        test::writeFile(kLeftJournal, makeJournal(entries));
        const std::vector<std::string> undone = start();
        if (!c.applied) {
            expectNotApplied(undone, c.file, c.now);
            continue;
        }
        const std::string after = test::readFile(c.file);
        EXPECT_EQ(undone, std::vector<std::string>{"Rechnung"});
        EXPECT_TRUE(damaged_.empty());
        EXPECT_TRUE(after == (c.image.empty() ? c.now.substr(0, c.size) : c.image)) << after.size() << " bytes";
    }
}

// Lets the calling process (a child) stand for a workstation whose account may not write the
// cue `mode` made: run as root, it becomes "nobody" (the cue stays root's); else the cue is
// its own, without the write right. False when it cannot.
bool withoutTheRightToWriteTheCue(mode_t mode) {
    if (::geteuid() != 0) return ::chmod(".zevjournals", mode & ~S_IWUSR) == 0;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}

// A cue this workstation's account may not write: another account's file with mode 0644 (a
// second account with umask 022 makes it so) or 0000. A save there goes on, its change stored
// (the cue taken for a damaged one), and the program is told once, after the save, which file
// it could not write; two saves tell it once. A workstation that dies in such a save leaves a
// journal that a running one still rolls back at its next lock.
TEST_F(JournalInput, ASaveGoesOnAtACueThisAccountMayNotWrite) {
    const std::string changed = " Anderer     9";
    auto firstRecord = [] { return test::readFile("r.dbf").substr(32 + 2 * 32 + 2, 14); };
    for (const mode_t mode : {mode_t(0644), mode_t(0000)}) {
        for (const bool dies : {false, true}) {
            SCOPED_TRACE(std::string(mode ? "mode 0644" : "mode 0000") + (dies ? ", died, met at a lock" : ", saved"));
            box_.reset();
            ::unlink("r.dbf");
            DbfFile::create("r.dbf", DbfStructure::make({{"NAME", 'C', 8, 0}, {"N", 'N', 5, 0}}, "r.dbf"));
            {
                auto t = DbfFile::open("r.dbf", {false, false});
                t->appendRecord(" Erster      1", false);
                t->commit();
            }
            const std::string original = firstRecord();
            // Every account may write the directory and the table, as the desks' accounts must.
            ASSERT_EQ(::chmod(box_.work().c_str(), 0777), 0);
            ASSERT_EQ(::chmod(fs::path(box_.work()).parent_path().c_str(), 0755), 0);
            ASSERT_EQ(::chmod("r.dbf", 0666), 0);
            ASSERT_TRUE(start().empty());
            test::writeFile(".zevjournals", "zevjournals 0123456789abcdef\n");
            ASSERT_EQ(::chmod(".zevjournals", mode), 0);
            test::ChildProcess desk([&](test::ChildProcess&) {
                if (!withoutTheRightToWriteTheCue(mode)) return 10;
                if (!rollBackLeftJournals(".").empty()) return 11;
                std::vector<std::pair<std::string, int>> told;
                setCueTroubleHook([&](const std::string& cue, int err) {
                    told.emplace_back(cue, err);
                    return true;
                });
                if (dies) {
                    setFileOpHook([](const std::string& path, FileOp op) {
                        if (op == FileOp::sync && !isJournalName(path)) ::_exit(99);
                        return 0;
                    });
                }
                auto t = DbfFile::open("r.dbf", {true, false});
                for (int save = 0; save < 2; ++save) {
                    Transaction tx("Rechnung");
                    if (!t->lockRecord(1)) return 12;
                    t->writeRecord(1, changed.data());
                    t->flush();
                    tx.commit();
                    t->unlockRecord(1);
                }
                if (told.size() != 1) return 20 + static_cast<int>(told.size());
                if (fs::path(told[0].first).filename() != ".zevjournals" || told[0].second != EACCES) return 30;
                return 0;
            });
            const int rc = desk.join();
            if (!dies) {
                EXPECT_EQ(rc, 0) << "2: the save ended with an error; 2x: told so many times; 30: told the wrong file";
                EXPECT_EQ(firstRecord(), changed);
                continue;
            }
            ASSERT_EQ(rc, 99) << "died in its commit (2: the save ended with an error)";
            ASSERT_EQ(firstRecord(), changed) << "its change reached the table";
            EXPECT_TRUE(aLockLooksWithin(std::chrono::seconds(20))) << "a lock looks at it";
            EXPECT_TRUE(journal::checkLeftJournals());
            EXPECT_EQ(firstRecord(), original) << "rolled back";
            for (const auto& e : fs::directory_iterator(".")) EXPECT_FALSE(isJournalName(e.path().string())) << e.path();
        }
    }
}

}  // namespace
}  // namespace zev::rdd

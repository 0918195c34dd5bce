// Journals found at start, at random (fixed seed): hand-made ones with hostile names, offsets
// and sizes (every checksum right), and damaged ones (bits flipped, cut, padded). Whatever the
// journal holds, the start goes on; nothing outside the working directory changes; a journal
// that is rejected changes no file; one that is applied never grows a file by more than the
// bytes it carries, nor turns a file into a link; no help text (plain text under a table's
// name) is ever changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "journal_sandbox.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

namespace fs = std::filesystem;
using namespace jformat;
using test::JEntry;
using test::kLeftJournal;

constexpr int kCases = 2000;  // ZEV_JOURNAL_FUZZ_CASES sets another number for a longer run
constexpr uint32_t kSeed = 20261215;

class Generator {
public:
    explicit Generator(uint32_t seed, const std::string& outside) : rng_(seed), outside_(outside) {}

    std::string journal() {
        std::vector<JEntry> entries;
        const int n = pick(9);
        for (int i = 0; i < n; ++i) entries.push_back(entry());
        std::string j = test::makeJournal(entries);
        switch (pick(8)) {
            case 0: case 1: case 2: break;  // as written
            case 3:
                for (int k = 1 + pick(3); k > 0 && !j.empty(); --k) j[pick(j.size())] ^= static_cast<char>(1 << pick(8));
                break;
            case 4: j.resize(pick(j.size() + 1)); break;
            case 5: j += std::string(pick(600), '\0'); break;
            case 6: j.insert(pick(j.size() + 1), bytes(1 + pick(40))); break;
            case 7: j += test::makeJournal({entry()}).substr(pick(60)); break;
        }
        return j;
    }

private:
    int pick(size_t n) { return n ? static_cast<int>(rng_() % n) : 0; }

    std::string bytes(size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rng_());
        return s;
    }

    std::string name() {
        static const std::vector<std::string> names = {
            "t.dbf", "t.ntx", "u.dbt", "T.DBF", "neu.dbf", "t.dbf", "t.ntx", "f1.dbf", "f1_AK.dbf", "F1_ak.DBF",
            "../outside/v.dbf", "../outside/victim.txt", "..", ".", "", "sub/t.dbf", "t.dbf/",
            "link.dbf", "loop.dbf", "notes.txt", kLeftJournal, std::string(kLeftJournal) + "-1.bak",
            std::string(300, 'x') + ".dbf", "..\\outside\\v.dbf", std::string("t.dbf\0x", 7), "\x01.dbf"};
        if (pick(12) == 0) return outside_ + "/v.dbf";
        return names[pick(names.size())];
    }

    uint64_t offset() {
        static const uint64_t edges[] = {0, 1, 7, 100, 511, 512, 999, 1000, 1001, 2047, 2048, 2049, 4096,
                                         uint64_t(1) << 31, uint64_t(1) << 32, uint64_t(1) << 40,
                                         uint64_t(1) << 42, (uint64_t(1) << 42) + 1, uint64_t(1) << 62,
                                         uint64_t(1) << 63, ~uint64_t(0)};
        return pick(2) ? edges[pick(std::size(edges))] : static_cast<uint64_t>(pick(3000));
    }

    JEntry entry() {
        JEntry e;
        e.kind = static_cast<uint8_t>(pick(10) == 0 ? pick(256) : 1 + pick(4));
        e.name = name();
        e.off = offset();
        if (e.kind == kImageEntry) e.bytes = bytes(pick(5) == 0 ? 600 : pick(64));
        if (e.kind == kReplacedEntry) {
            static const std::vector<std::string> olds = {std::string(kLeftJournal) + "-1.bak", "notes.txt",
                                                          "../outside/v.dbf", "t.dbf", "link.dbf"};
            e.bytes = olds[pick(olds.size())];
        }
        if (pick(15) == 0) e.bytes = bytes(pick(20));
        return e;
    }

    std::mt19937 rng_;
    std::string outside_;
};

TEST(JournalFuzz, NoJournalReachesOutsideOrChangesFilesWhenRejected) {
    installTableEngine();
    test::JournalSandbox box;
    Generator gen(kSeed, box.outside());
    const std::string backup = std::string(kLeftJournal) + "-1.bak";
    const int cases = test::caseCount("ZEV_JOURNAL_FUZZ_CASES", kCases);
    int applied = 0, rejected = 0;
    for (int c = 0; c < cases; ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        box.reset();
        // Now and then the journal's backup is there: a file, or a link to a file outside.
        if (c % 5 == 1) test::writeFile(backup, "old table");
        if (c % 5 == 3) fs::create_symlink("../outside/v.dbf", backup);
        const auto before = box.state();
        size_t largest = 0;
        for (const auto& [rel, bytes] : before) largest = std::max(largest, bytes.size());
        const std::string journal = gen.journal();
        test::writeFile(kLeftJournal, journal);
        std::vector<DamagedJournal> damaged;
        ASSERT_NO_THROW(rollBackLeftJournals(".", &damaged));
        EXPECT_FALSE(fs::exists(fs::symlink_status(kLeftJournal))) << "no journal stays to stop the next start";
        const auto after = box.state();
        for (const auto& [rel, bytes] : before) {
            if (!rel.starts_with("work/")) {
                EXPECT_EQ(after.count(rel) ? after.at(rel) : "<gone>", bytes) << rel;
            }
            EXPECT_TRUE(after.count(rel)) << "a file that was there is removed: " << rel;
        }
        for (const auto& [rel, bytes] : after) {
            EXPECT_TRUE(rel.starts_with("work/") || before.count(rel)) << "made outside: " << rel;
            const bool wasLink = before.count(rel) && before.at(rel).starts_with("link ");
            if (rel.starts_with("work/") && bytes.starts_with("link ")) {
                EXPECT_TRUE(wasLink) << rel;
            }
            EXPECT_LE(bytes.size(), largest + journal.size()) << rel;
        }
        for (const char* help : {"work/f1.dbf", "work/f1_AK.dbf"}) {
            EXPECT_TRUE(after.count(help) && after.at(help) == before.at(help)) << help << " changed";
        }
        if (!damaged.empty()) {
            ++rejected;
            EXPECT_EQ(after, before) << "a rejected journal changes nothing";
        } else {
            ++applied;
        }
        if (HasFailure()) break;
    }
    // Both verdicts were met often: the cases reach past the checks.
    EXPECT_GT(applied, cases / 10);
    EXPECT_GT(rejected, cases / 10);
}

}  // namespace
}  // namespace zev::rdd

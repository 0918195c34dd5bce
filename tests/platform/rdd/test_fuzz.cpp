// Damaged files at random: a small table, its memo file and two indexes get deterministic
// byte flips and truncations; each case opens, reads, seeks, skips and writes them in a
// child process. Every case must end in data or in a run-time error; a crash (signal,
// sanitizer report) or a hang fails the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "engine_fixture.h"
#include "platform/rt/error.h"

namespace zev::rdd {
namespace {

using test::EngineTest;

constexpr int kCases = 2500;  // ZEV_FUZZ_CASES sets another number for a longer run
constexpr uint32_t kSeed = 20261214;
constexpr int kEndedWithData = 10;
constexpr int kEndedWithError = 11;
constexpr unsigned kCaseSeconds = 10;

const char* const kFiles[] = {"f.dbf", "f.dbt", "fn.ntx", "fb.ntx"};

// Reads every visible field of up to `steps` records in the current order.
void readAll(WorkArea& a, int steps, bool forward) {
    for (int i = 0; i < steps && !(forward ? a.eof() : a.bof()); ++i) {
        for (int f = 1; f <= a.fieldCount(); ++f) a.fieldGet(f);
        a.skip(forward ? 1 : -1);
    }
}

void exercise(bool withIndexes, bool shared) {
    Workspace& ws = workspace();
    if (!ws.use(false, "f", "", shared)) return;
    WorkArea& a = ws.current();
    if (withIndexes) {
        a.orderListAdd("fn");
        a.orderListAdd("fb");
        a.setOrder(1);
    }
    a.goTop();
    readAll(a, 200, true);
    a.goBottom();
    readAll(a, 20, false);
    for (const char* k : {"N0007", "N00", "ZZZ", ""}) {
        if (withIndexes) a.seek(Value(k), true);
        readAll(a, 3, true);
    }
    if (withIndexes) {
        a.setOrder(2);
        a.seek(Value(12.0), true);
        readAll(a, 5, true);
        a.setOrder(1);
    }
    a.goTo(3);
    if (!a.eof()) {
        if (shared && !a.rlock()) return;
        a.fieldPut(1, Value("M0003x"));
        a.fieldPut(5, Value(std::string(700, 'm')));
        a.fieldPut(2, Value(a.fieldGet(2).n() + 1));
    }
    if (a.append()) {
        a.fieldPut(1, Value("NEU"));
        a.fieldPut(3, Value::date(2460000));
        a.fieldPut(5, Value("neuer Text"));
    }
    a.goTop();
    readAll(a, 200, true);
}

// One case in this (child) process: the exit code says how it ended.
int runCase(bool withIndexes, bool shared) {
    try {
        exercise(withIndexes, shared);
    } catch (const RtError&) {
        try {
            workspace().closeAll();
        } catch (const RtError&) {
        }
        return kEndedWithError;
    }
    workspace().closeAll();
    return kEndedWithData;
}

class Fuzz : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Thousands of cases, each with the syncs of its index updates: in memory they cost nothing.
        ASSERT_EQ(::chdir(shm_.path().c_str()), 0);
        makeTable("f", {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 9, 2}, {"DATUM", 'D', 8, 0}, {"OK", 'L', 1, 0},
                        {"NOTIZ", 'M', 10, 0}});
        ws().use(false, "f");
        for (int i = 0; i < 70; ++i) {
            area().append();
            area().gather({Value("N" + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i)),
                           Value(i * 1.25), Value::date(2450000 + i), Value(i % 2 == 0),
                           Value(i % 3 ? std::string(40 + i * 13, 'a' + i % 26) : std::string())});
            if (i % 9 == 4) area().deleteRecord();
        }
        area().createIndex("fn", "NAME");
        area().createIndex("fb", "BETRAG");
        area().close();
        for (const char* f : kFiles) pristine_.push_back(test::readFile(f));
    }

    // Writes the pristine files with one of them damaged: blind byte flips and truncations,
    // and damage that keeps the rest of the file plausible (field lengths that still add up,
    // child pointers to other pages, memo block numbers far out).
    void damage(std::mt19937& rng) {
        for (size_t i = 0; i < pristine_.size(); ++i) test::writeFile(kFiles[i], pristine_[i]);
        const size_t which = rng() % pristine_.size();
        std::string bytes = pristine_[which];
        auto u8 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
        auto put32 = [&](size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(v >> (8 * k));
        };
        const uint32_t kind = rng() % 10;
        if (kind == 0) {
            bytes.resize(rng() % bytes.size());
        } else if (kind <= 2 && which == 0) {
            // Length moved from one field to another: the record length still matches.
            const size_t fields = (u8(8) + 256 * u8(9) - 33) / 32;
            size_t from = 32 + 32 * (rng() % fields) + 16, to = 32 + 32 * (rng() % fields) + 16;
            const uint8_t k = static_cast<uint8_t>(1 + rng() % std::max(1, u8(from) - 1));
            bytes[from] = static_cast<char>(u8(from) - k);
            bytes[to] = static_cast<char>(u8(to) + k);
        } else if (kind <= 2 && which == 1) {
            static const uint32_t kNext[] = {0, 1, 2, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu, 9000000u};
            put32(0, kNext[rng() % (sizeof kNext / sizeof kNext[0])]);
        } else if (kind <= 2) {
            // A child pointer of some page set to another page, itself, 0 or beyond the file.
            const uint32_t pages = static_cast<uint32_t>(bytes.size() / 1024);
            if (pages < 2) return test::writeFile(kFiles[which], bytes);
            const size_t page = 1024 * (1 + rng() % (pages - 1));
            const int n = u8(page) + 256 * u8(page + 1);
            const size_t slot = page + 2 + 2 * (rng() % (n + 1));
            const size_t item = page + u8(slot) + 256 * u8(slot + 1);
            const uint32_t choice = rng() % 4;
            const uint32_t target = choice == 0 ? 0 : choice == 1 ? static_cast<uint32_t>(page)
                                  : choice == 2 ? 1024 * (1 + rng() % (pages - 1)) : 1024 * (pages + rng() % 4);
            if (item + 4 <= bytes.size()) put32(item, target);
        } else if (kind == 3 && which == 0) {
            // A memo block number that does not fit or lies far beyond the memo file.
            static const char* const kBlocks[] = {"9999999999", "4294967295", "4294967296", "   8000000", "         0"};
            const size_t header = u8(8) + 256 * u8(9), recLen = u8(10) + 256 * u8(11);
            const size_t records = (bytes.size() - header) / recLen;
            if (records) bytes.replace(header + recLen * (rng() % records) + 29, 10, kBlocks[rng() % 5]);
        } else {
            // Mostly headers and page tops, where the structure lives.
            static const uint8_t kValues[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0x0D, 0x1A, ' ', '0', '9', '*'};
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < flips; ++k) {
                size_t limit = bytes.size();
                if (rng() % 2) limit = std::min<size_t>(limit, which == 0 ? 200 : (which == 1 ? 16 : 1100));
                size_t at = rng() % limit;
                bytes[at] = static_cast<char>(rng() % 3 ? kValues[rng() % sizeof kValues]
                                                        : static_cast<uint8_t>(bytes[at]) ^ (1 + rng() % 255));
            }
        }
        test::writeFile(kFiles[which], bytes);
    }

    test::TempDir shm_{"/dev/shm"};
    std::vector<std::string> pristine_;
};

TEST_F(Fuzz, DamagedFilesEndInDataOrAnError) {
    const int cases = test::caseCount("ZEV_FUZZ_CASES", kCases);
    std::mt19937 rng(kSeed);
    int data = 0, errors = 0;
    std::vector<std::string> failures;
    const auto started = std::chrono::steady_clock::now();
    for (int c = 0; c < cases; ++c) {
        damage(rng);
        const bool withIndexes = c % 4 != 0, shared = c % 3 == 0;
        std::fflush(nullptr);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(kCaseSeconds);  // a hang ends by SIGALRM
            ::_exit(runCase(withIndexes, shared));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        if (code == kEndedWithData) ++data;
        else if (code == kEndedWithError) ++errors;
        else if (code == -SIGALRM) failures.push_back("case " + std::to_string(c) + ": hangs");
        else failures.push_back("case " + std::to_string(c) + ": ended with " + std::to_string(code));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("fuzzed %d cases in %.1f s: %d data, %d errors, %zu crashes or hangs\n", cases, seconds, data,
                errors, failures.size());
    for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " cases crashed or hung";
}

}  // namespace
}  // namespace zev::rdd

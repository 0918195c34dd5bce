// Cost of watching for journals left by a workstation that is gone (journal.h), in network
// mode (shared tables), each figure beside the same work with the watch stopped, taken in
// turn round by round in one run:
//
//  1. A lock (record locked and let go) in a directory of 20,000 further files while another
//     process saves every 10 ms (each save announces its journal): the look at every lock
//     must not grow with the files nor with the announcements.
//  2. A browse of 1,000 rows (a screen's rows read 25 at a time, each page from a skip) and
//     a skip loop over a large table, every record read in natural order: the look after
//     every read of a shared table.
//  3. A start in a directory that holds 2,000 damaged journals (kept aside at the start),
//     beside a start in the same directory without them.
//
//   bench_journal_watch [directory] [rounds]   defaults: a new directory under /tmp, 15 rounds
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_tables.h"
#include "bench_util.h"
#include "platform/base/settings.h"
#include "platform/macro/macro.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/workspace.h"

using namespace zev;
using namespace zev::rdd;
using namespace zev::bench;

namespace {

constexpr uint32_t kLarge = 100000;

void makeTable(const std::string& name, uint32_t rows) {
    DbfFile::create(name + ".dbf", DbfStructure::make({{"NR", 'N', 8, 0}, {"NAME", 'C', 40, 0}, {"BETRAG", 'N', 10, 2}},
                                                      name + ".dbf"));
    Workspace& ws = workspace();
    ws.use(true, name, "", false);
    for (uint32_t i = 0; i < rows; ++i) {
        ws.current().append();
        ws.current().gather({Value(double(i + 1)), Value("Name " + std::to_string(i * 7919 % 100000)), Value(i / 4.0)});
    }
    ws.current().close();
}

// Another workstation: a save of one field every 10 ms until it is stopped.
pid_t savingEvery10ms() {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    rollBackLeftJournals(".");
    Workspace& ws = workspace();
    ws.use(true, "other", "", true);
    for (int n = 0;; ++n) {
        const uint32_t r = 1 + n % 50;
        ws.current().goTo(r);
        if (ws.current().lockRecord(r)) {
            Transaction t("Speicherung");
            ws.current().fieldPut(3, Value(n / 100.0));
            t.commit();
            ws.current().unlock();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void watch(bool on) {
    if (on) rollBackLeftJournals(".");
    else journal::stopWatching();
}

// Microseconds per lock (record locked and let go) without the look and with it, in turn.
std::pair<double, double> lockCost(int rounds) {
    Workspace& ws = workspace();
    ws.use(true, "small", "", true);
    constexpr int kPerRound = 2000;
    std::vector<double> us[2];
    for (int round = 0; round < rounds; ++round)
        for (int look = 0; look < 2; ++look) {
            watch(look);
            const auto t0 = Clock::now();
            for (int k = 0; k < kPerRound; ++k) {
                const uint32_t r = 1 + k % 100;
                if (ws.current().lockRecord(r)) ws.current().unlockRecord(r);
            }
            us[look].push_back(ms(t0, Clock::now()) * 1000.0 / kPerRound);
        }
    ws.closeAll();
    return {median(us[0]), median(us[1])};
}

void locks(int rounds) {
    const auto [quietWithout, quietWith] = lockCost(rounds);
    for (int i = 0; i < 20000; ++i) std::fclose(std::fopen(("datei" + std::to_string(i) + ".txt").c_str(), "w"));
    const pid_t other = savingEvery10ms();
    const auto [busyWithout, busyWith] = lockCost(rounds);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    for (int i = 0; i < 20000; ++i) std::filesystem::remove("datei" + std::to_string(i) + ".txt");
    std::printf("lock (record locked and let go), us: a quiet directory of 5 files without the look %.2f, with it "
                "%.2f (%.2fx); 20,000 files more and another process saving every 10 ms without the look %.2f, "
                "with it %.2f (%.2fx); %d rounds of 2000; load %s\n",
                quietWithout, quietWith, quietWith / quietWithout, busyWithout, busyWith, busyWith / busyWithout,
                rounds, loadAverage().c_str());
}

void reads(int rounds) {
    Workspace& ws = workspace();
    ws.use(true, "small", "", true);
    WorkArea& small = ws.current();
    ws.use(true, "large", "", true);
    WorkArea& large = ws.current();
    std::vector<double> browseMs[2], skipMs[2];
    double sum = 0;
    for (int round = 0; round < rounds; ++round)
        for (int look = 0; look < 2; ++look) {
            watch(look);
            // A browse: 40 pages of 25 rows, each page reached by a skip and read row by row.
            auto t0 = Clock::now();
            small.goTop();
            for (int page = 0; page < 40; ++page) {
                for (int row = 0; row < 25; ++row) {
                    sum += small.fieldGet(3).n();
                    small.skip(1);
                }
                small.skip(-24);
                small.skip(24);
            }
            browseMs[look].push_back(ms(t0, Clock::now()));
            t0 = Clock::now();
            for (large.goTop(); !large.eof(); large.skip(1)) sum += large.recNo();
            skipMs[look].push_back(ms(t0, Clock::now()));
        }
    ws.closeAll();
    std::printf("browse of 1,000 rows (shared): without the look %.2f ms, with it %.2f ms (%.2fx); skip loop over "
                "%u records (shared): without %.1f ms, with %.1f ms (%.2fx); %d rounds; load %s%s\n",
                median(browseMs[0]), median(browseMs[1]), median(browseMs[1]) / median(browseMs[0]), kLarge,
                median(skipMs[0]), median(skipMs[1]), median(skipMs[1]) / median(skipMs[0]), rounds,
                loadAverage().c_str(), sum < 0 ? "!" : "");
}

void startWithDamagedJournals() {
    namespace fs = std::filesystem;
    auto start = [] {
        const auto t0 = Clock::now();
        std::vector<DamagedJournal> damaged;
        rollBackLeftJournals(".", &damaged);
        return std::make_pair(ms(t0, Clock::now()), damaged.size());
    };
    const double plain = start().first;
    for (int i = 0; i < 2000; ++i) {
        FILE* f = std::fopen((".zevjournal-fremd-" + std::to_string(i) + "-1.jnl").c_str(), "w");
        std::fprintf(f, "kein Protokoll %d", i);
        std::fclose(f);
    }
    const auto [withDamaged, kept] = start();
    std::printf("start: without left journals %.1f ms; with 2,000 damaged journals (%zu kept aside) %.1f ms; "
                "load %s\n",
                plain, kept, withDamaged, loadAverage().c_str());
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().starts_with("zevjournal-defekt-")) fs::remove(e.path());
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string dir = enterBenchDirectory(argc > 1 ? argv[1] : std::string(), "bench_journal_watch");
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    if (dir.empty()) return 1;
    makeTable("small", 1000);
    makeTable("other", 50);
    makeTable("large", kLarge);
    locks(rounds);
    reads(rounds);
    startWithDamagedJournals();
    journal::stopWatching();
    if (argc <= 1) fs::remove_all(dir);
    return 0;
}

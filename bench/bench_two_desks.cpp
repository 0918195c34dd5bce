// Two workstations on one directory in network mode (the tables opened shared), each a
// process of its own, as two desks of an office are: what the clerk of each waits for.
//
//   saving   each desk saves back to back (a save: two lines appended, ten lines changed, the
//            order's total set; under a journal): the wait of each save for the table's append
//            lock (its first append), and its whole time, beside one desk saving alone.
//   browsing 1,000 rows in index order (a seek, then row by row, four fields of each read):
//            in local mode (the tables opened exclusively), one desk alone in network mode, and
//            two desks browsing at once (each desk's time).
//
// Prints best, median and worst of each in one run, all taken in turn round by round; only
// the engine's calls that every version has are used, so the program builds at older commits
// (build it there and run both on the same tables for a comparison).
//
//   bench_two_desks [directory] [rounds]   defaults: a new directory, 5 rounds
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "bench_util.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/workspace.h"

using namespace zev;
using namespace zev::rdd;
using namespace zev::bench;

namespace {

constexpr int kSavesPerDesk = 30;
constexpr int kBrowseRows = 1000;
constexpr int kMaxValues = 4096;

// Figures a desk's process hands back: in memory shared with the parent.
struct Shared {
    int count[2];
    double value[2][kMaxValues];
};

std::string strOrder(uint32_t order) {
    char b[16];
    std::snprintf(b, sizeof b, "%6u", order);
    return b;
}

// One save of an invoice: its lines appended first (the wait for the append lock is the
// time of the first append), then ten lines changed and the order's total set. Returns the
// save's milliseconds; `wait` the append lock's.
double saveOnce(std::mt19937& rng, double& wait) {
    Workspace& ws = workspace();
    WorkArea& lines = ws.area(1);
    WorkArea& orders = ws.area(2);
    const uint32_t order = 1 + rng() % (kLines / 10 - 1);
    const auto t0 = Clock::now();
    {
        Transaction t("Rechnung");
        for (int i = 0; i < 2; ++i) {
            while (!lines.append(false)) {
            }
            if (i == 0) wait = ms(t0, Clock::now());
            lines.gather({Value(double(order)), Value(double(10 + i)), Value("Neu " + std::to_string(rng() % 100000)),
                          Value(1.5), Value(i == 0 ? std::string(300, 'n') : std::string())});
        }
        for (uint32_t z = 0; z < 10; ++z) {
            const uint32_t r = (order - 1) * 10 + z + 1;
            lines.goTo(r);
            lines.lockRecord(r);
            lines.gather({Value(), Value(), Value("Zeile " + std::to_string(rng() % 100000)), Value(2.5)});
        }
        const uint32_t o = 1 + order % kOrders;
        orders.goTo(o);
        orders.lockRecord(o);
        orders.gather({Value(), Value(double(rng() % 100000))});
        t.commit();
    }
    lines.unlock();
    orders.unlock();
    return ms(t0, Clock::now());
}

double browseOnce(uint32_t from) {
    WorkArea& lines = workspace().area(1);
    const auto t0 = Clock::now();
    lines.seek(Value(strOrder(from)), true);
    double sum = 0;
    for (int i = 0; i < kBrowseRows && !lines.eof(); ++i) {
        sum += lines.fieldGet(1).n() + lines.fieldGet(2).n() + lines.fieldGet(4).n();
        sum += double(lines.fieldGet(3).str().size());
        lines.skip(1);
    }
    if (sum < 0) std::printf("%f\n", sum);  // keeps the reads
    return ms(t0, Clock::now());
}

// Runs `desk(k, out)` in `desks` processes at once (each with its tables opened shared and
// the journals watched, as a workstation has them) and gathers what they hand back.
template <class Desk>
void atOnce(int desks, Shared* out, Desk desk) {
    out->count[0] = out->count[1] = 0;
    std::vector<pid_t> pids;
    int ready[2];
    if (::pipe(ready) != 0) std::exit(1);
    for (int k = 0; k < desks; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[1]);
            rollBackLeftJournals(".");
            openOrderTables(true);
            char go;
            if (::read(ready[0], &go, 1) != 1) ::_exit(1);  // all start together
            desk(k, out);
            workspace().closeAll();
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    ::close(ready[0]);
    ::usleep(300000);  // every desk has opened its tables
    const std::string go(desks, 'g');
    if (::write(ready[1], go.data(), go.size()) != static_cast<ssize_t>(go.size())) std::exit(1);
    ::close(ready[1]);
    for (pid_t p : pids) ::waitpid(p, nullptr, 0);
}

void add(Series& s, const Shared* out, int desk, int from = 0) {
    for (int i = from; i < out->count[desk]; ++i) s.add(out->value[desk][i]);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool own = argc <= 1 || !*argv[1];
    const std::string dir = enterBenchDirectory(own ? std::string() : argv[1], "bench_two_desks");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (dir.empty()) return 1;
    if (!fs::exists("lines.dbf")) makeOrderTables();
    auto* shared = static_cast<Shared*>(
        ::mmap(nullptr, sizeof(Shared) * 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    Shared* waits = shared;
    Shared* saves = shared + 1;
    Series aloneSave, twoSave, twoWait, localBrowse, aloneBrowse, twoBrowse;
    LoadSeen load;
    for (int round = 0; round < rounds; ++round) {
        load.note();
        // One desk saving alone, then two saving back to back.
        for (int desks : {1, 2}) {
            atOnce(desks, waits, [&](int k, Shared*) {
                std::mt19937 rng(100 * round + k);
                for (int i = 0; i < kSavesPerDesk; ++i) {
                    double wait = 0;
                    const double took = saveOnce(rng, wait);
                    saves->value[k][i] = took;
                    waits->value[k][i] = wait;
                }
                saves->count[k] = waits->count[k] = kSavesPerDesk;
            });
            for (int k = 0; k < desks; ++k) {
                add(desks == 1 ? aloneSave : twoSave, saves, k);
                if (desks == 2) add(twoWait, waits, k);
            }
            saves->count[0] = saves->count[1] = 0;
        }
        // A browse in local mode, one desk alone, two desks at once.
        const uint32_t from = 1 + round * 97 % (kLines / 10 - kBrowseRows / 10);
        {
            journal::stopWatching();
            openOrderTables(false);
            localBrowse.add(browseOnce(from));
            workspace().closeAll();
        }
        for (int desks : {1, 2}) {
            atOnce(desks, waits, [&](int k, Shared* out) {
                out->value[k][0] = browseOnce(from + 20 * k);
                out->count[k] = 1;
            });
            for (int k = 0; k < desks; ++k) add(desks == 1 ? aloneBrowse : twoBrowse, waits, k);
        }
    }
    load.note();
    std::printf("%d rounds, all taken in turn, %s\n", rounds, load.text().c_str());
    std::printf("  save alone, ms: %s\n", aloneSave.text("%.1f").c_str());
    std::printf("  two desks saving back to back (%d saves each), save, ms: %s\n", kSavesPerDesk,
                twoSave.text("%.1f").c_str());
    std::printf("  two desks saving back to back, wait for the append lock, ms: %s\n", twoWait.text("%.1f").c_str());
    std::printf("  browse of %d rows, local mode, ms: %s\n", kBrowseRows, localBrowse.text("%.1f").c_str());
    std::printf("  browse, network mode, one desk alone, ms: %s\n", aloneBrowse.text("%.1f").c_str());
    std::printf("  browse, network mode, two desks at once (each), ms: %s\n", twoBrowse.text("%.1f").c_str());
    std::printf("figure save_alone %.3f\nfigure save_two_desks_worst %.3f\nfigure wait_two_desks_worst %.3f\n",
                aloneSave.median(), twoSave.worst(), twoWait.worst());
    std::printf("figure browse_local %.3f\nfigure browse_network_alone %.3f\nfigure browse_network_two %.3f\n",
                localBrowse.median(), aloneBrowse.median(), twoBrowse.median());
    return 0;
}

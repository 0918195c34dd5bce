// What a clerk waits for in network mode (the tables opened shared, as two workstations have
// them), in one run with the three taken in turn round by round: a field write as the editor
// makes it (the record locked, one field put, unlocked), an invoice save (under a journal:
// ten lines of an order rewritten, two appended with their index entries and a memo, the
// order's total set) and a browse of 1,000 rows (a seek, then row by row in index order,
// four fields of each read). Prints best, median and worst, and one "figure <name> <median>"
// line per figure for bench/compare_builds.sh, which runs this program of two builds in
// turn on the same tables (e.g. before and after a change of the engine's locks).
//
// The tables are made in the directory when it holds none (default: a new one under /tmp,
// on the disk whose syncs a save pays for) and kept; only the engine's calls of every
// version are used, so the program builds at older commits as well.
//
//   bench_network [directory] [rounds]   defaults: a new directory, 15 rounds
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

constexpr int kWritesPerRound = 50;
constexpr int kBrowseRows = 1000;

struct Rounds {
    std::mt19937 rng{11};
    int n = 0;

    // Microseconds per field write.
    double fieldWrites() {
        WorkArea& lines = workspace().area(1);
        const auto t0 = Clock::now();
        for (int i = 0; i < kWritesPerRound; ++i, ++n) {
            const uint32_t r = 1 + rng() % kLines;
            lines.goTo(r);
            lines.lockRecord(r);
            lines.fieldPut(4, Value((n % 100000) / 100.0));
            lines.unlock();
        }
        return ms(t0, Clock::now()) * 1000.0 / kWritesPerRound;
    }

    // Milliseconds of one save.
    double invoiceSave() {
        Workspace& ws = workspace();
        WorkArea& lines = ws.area(1);
        WorkArea& orders = ws.area(2);
        const uint32_t order = 1 + rng() % (kLines / 10 - 1);
        const auto t0 = Clock::now();
        {
            Transaction t("Rechnung");
            for (uint32_t z = 0; z < 10; ++z) {
                const uint32_t r = (order - 1) * 10 + z + 1;
                lines.goTo(r);
                lines.lockRecord(r);
                lines.gather({Value(), Value(), Value("Zeile " + std::to_string(rng() % 100000)), Value(2.5)});
            }
            for (int i = 0; i < 2; ++i) {
                lines.append(false);
                lines.gather({Value(double(order)), Value(double(10 + i)), Value("Neu " + std::to_string(rng() % 100000)),
                              Value(1.5), Value(i == 0 ? std::string(300, 'n') : std::string())});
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

    // Milliseconds of a browse of 1,000 rows in the order of the first index.
    double browse() {
        WorkArea& lines = workspace().area(1);
        const auto t0 = Clock::now();
        const uint32_t from = 1 + rng() % (kLines / 10 - kBrowseRows / 10);
        lines.seek(Value(strOrder(from)), true);
        double sum = 0;
        for (int i = 0; i < kBrowseRows && !lines.eof(); ++i) {
            sum += lines.fieldGet(1).n() + lines.fieldGet(2).n() + lines.fieldGet(4).n();
            sum += double(lines.fieldGet(3).str().size());
            lines.skip(1);
        }
        const double took = ms(t0, Clock::now());
        if (sum < 0) std::printf("%f\n", sum);  // keeps the reads
        return took;
    }

    static std::string strOrder(uint32_t order) {
        char b[16];
        std::snprintf(b, sizeof b, "%6u", order);
        return b;
    }
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool own = argc <= 1 || !*argv[1];
    const std::string dir = enterBenchDirectory(own ? std::string() : argv[1], "bench_network");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    if (dir.empty()) return 1;
    if (!fs::exists("lines.dbf")) makeOrderTables();
    rollBackLeftJournals(".");  // a workstation's start: it watches the directory's journals
    openOrderTables(true);
    Workspace& ws = workspace();
    Rounds r;
    Series writes, saves, browses;
    LoadSeen load;
    for (int i = 0; i < rounds; ++i) {
        load.note();
        writes.add(r.fieldWrites());
        saves.add(r.invoiceSave());
        browses.add(r.browse());
    }
    load.note();
    ws.closeAll();
    std::printf("network mode, %d rounds, the three in turn, %s\n", rounds, load.text().c_str());
    std::printf("  field write (lock, put, unlock), us: %s\n", writes.text("%.1f").c_str());
    std::printf("  invoice save (10 lines rewritten, 2 appended, a total), ms: %s\n", saves.text("%.2f").c_str());
    std::printf("  browse of %d rows in index order, ms: %s\n", kBrowseRows, browses.text("%.2f").c_str());
    std::printf("figure field_write_us %.2f\nfigure invoice_save_ms %.3f\nfigure browse_1000_ms %.3f\n",
                writes.median(), saves.median(), browses.median());
    if (own) fs::remove_all(dir);
    return 0;
}

// What a clerk waits for, in one run with everything taken in turn round by round: a field
// write as the editor makes it, in local mode (the tables opened exclusively) and in network
// mode (opened shared, as two workstations have them): the record locked, one field put,
// what it wrote put on the disk where the engine does so, unlocked; and in network mode an
// invoice save (under a journal: ten lines of an order rewritten, two appended with their
// index entries and a memo, the order's total set) and a browse of 1,000 rows (a seek, then
// row by row in index order, four fields of each read).
//
// Each figure is printed beside its floor, what the same work needs at the least, found from
// the files and not from what the engine did: for a write or a save (bench_floor.h) the
// blocks it changed written again and the files it synced synced, on shared files under a
// lock each with the blocks read fresh first; for a browse (bench_browse_floor.h) the index
// pages its rows come from read once each and their records, each by itself on shared files,
// with no guard. A browse is also printed beside the engine's own calls of one run of it made
// again with nothing between them (bench_calls.h): what its guards (locks, looks at sizes and
// headers, the look for journals) cost as calls, without the engine's work between them. The
// engine's calls on every file are counted beside (a browse's a row, by file). The network
// figures are printed with the look for saves of workstations that are gone (at every lock
// and shared read) and with that look off, taken in turn; the browse also in local mode.
//
// Prints best, median and worst, and one "figure <name> <median>" line per figure for
// bench/compare_builds.sh, which runs this program of two builds in turn on the same tables
// (e.g. before and after a change of the engine). The tables are made in the directory when
// it holds none (default: a new one under /tmp, on the disk whose syncs a save pays for) and
// kept; only the engine's calls of every version are used, so the program builds at older
// commits as well.
//
//   bench_network [directory] [rounds]   defaults: a new directory, 15 rounds
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_browse_floor.h"
#include "bench_calls.h"
#include "bench_floor.h"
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

const std::vector<std::string> kFiles = {"lines.dbf",  "lines.dbt",  "linesn.ntx",
                                         "linest.ntx", "orders.dbf", "ordersn.ntx"};

// The editor's write of one field: the record locked, the field put, what the area wrote
// synced where the engine offers it (builds without it leave the write to the next sync),
// unlocked.
template <class Area>
void editorWrite(Area& area, uint32_t recno, const Value& v) {
    area.goTo(recno);
    area.lockRecord(recno);
    area.fieldPut(4, v);
    if constexpr (requires { area.syncWritten(); }) area.syncWritten();
    area.unlock();
}

// A figure beside its floor, and the engine's calls (bench_calls.h) counted beside them.
struct Figure {
    Series timed, floor, bare;  // bare: a browse's own calls made again, nothing between them
    std::string floorText, calls, callsByFile;
    double callCount = 0;

    // A change: its floor (bench_floor.h) taken from one run of it, replayed `repeat` times;
    // both per run of the thing, the floor in milliseconds times `scale`.
    void addChange(double took, const std::function<void()>& once, bool shared, int repeat, double scale = 1) {
        timed.add(took);
        Floor f(kFiles);
        f.capture(once);
        floorText = f.text();
        double sum = 0;
        for (int i = 0; i < repeat; ++i) sum += f.replay(shared);
        floor.add(sum / repeat * scale);
        noteCalls(once, 1);
    }
    // A browse of the lines from `order` on: its floor (bench_browse_floor.h) found from the
    // files, and on shared tables its own calls made again; its calls counted a row.
    void addBrowse(double took, uint32_t order, int rows, bool shared, int repeat) {
        timed.add(took);
        BrowseFloor f("lines.dbf", "linesn.ntx", orderKey(order), rows);
        floorText = f.text(shared);
        double sum = 0;
        for (int i = 0; i < repeat; ++i) sum += f.replay(shared);
        floor.add(sum / repeat);
        CallFloor& c = noteCalls([&] { sink = browseLines(order, rows); }, rows);
        if (!shared) return;
        sum = 0;
        for (int i = 0; i < repeat; ++i) sum += c.replay();
        bare.add(sum / repeat);
    }
    static inline volatile double sink;  // what a browse read, kept so that no read is left out

private:
    // The engine's calls on every file in one run of `once`, divided by `per`; kept for a replay.
    CallFloor& noteCalls(const std::function<void()>& once, double per) {
        taken_ = std::make_unique<CallFloor>();
        taken_->capture(once);
        calls = taken_->text(per);
        callsByFile = taken_->byFile(per);
        callCount = taken_->count(per);
        return *taken_;
    }
    std::unique_ptr<CallFloor> taken_;
};

struct Rounds {
    std::mt19937 rng{11};
    int n = 0;
    bool shared = false;

    uint32_t anyLine() { return 1 + rng() % kLines; }

    // Microseconds per field write.
    void fieldWrites(Figure& fig) {
        WorkArea& lines = workspace().area(1);
        const auto t0 = Clock::now();
        for (int i = 0; i < kWritesPerRound; ++i, ++n) editorWrite(lines, anyLine(), Value((n % 100000) / 100.0));
        const double us = ms(t0, Clock::now()) * 1000.0 / kWritesPerRound;
        const uint32_t r = anyLine();
        fig.addChange(us, [&] { editorWrite(lines, r, Value((++n % 100000) / 100.0)); }, shared, kWritesPerRound,
                      1000.0);
    }

    void saveOnce() { saveInvoice(1 + rng() % (kLines / 10 - 1), rng); }

    // Milliseconds of one save.
    void invoiceSave(Figure& fig) {
        const auto t0 = Clock::now();
        saveOnce();
        const double took = ms(t0, Clock::now());
        fig.addChange(took, [&] { saveOnce(); }, shared, 3);
    }

    // Milliseconds of a browse of 1,000 rows in the order of the first index.
    void browse(Figure& fig) {
        const uint32_t from = 1 + rng() % (kLines / 10 - kBrowseRows / 10);
        const auto t0 = Clock::now();
        Figure::sink = browseLines(from, kBrowseRows);
        fig.addBrowse(ms(t0, Clock::now()), from, kBrowseRows, shared, 3);
    }
};

void look(bool on) {
    if (on) rollBackLeftJournals(".");  // a workstation's start: it watches the directory's journals
    else journal::stopWatching();
}

void print(const char* what, const char* unit, const char* format, const Figure& f, const char* calls = "") {
    std::printf("  %s, %s: %s\n    floor (%s): %s\n", what, unit, f.timed.text(format).c_str(), f.floorText.c_str(),
                f.floor.text(format).c_str());
    if (!f.bare.empty())
        std::printf("    the engine's own calls of a run made again, nothing between them: %s\n",
                    f.bare.text(format).c_str());
    std::printf("    the engine's calls%s: %s\n", calls, f.calls.c_str());
    if (*calls && f.callCount > 0) std::printf("      by file: %s\n", f.callsByFile.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool own = argc <= 1 || !*argv[1];
    const std::string dir = enterBenchDirectory(own ? std::string() : argv[1], "bench_network");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    if (dir.empty()) return 1;
    if (!fs::exists("lines.dbf")) makeOrderTables();
    Workspace& ws = workspace();
    Rounds r;
    Figure localWrite, localBrowse, writes[2], saves[2], browses[2];  // [0]: the look off, [1]: on
    LoadSeen load;
    for (int i = 0; i < rounds; ++i) {
        load.note();
        look(false);
        r.shared = false;
        openOrderTables(false);
        r.fieldWrites(localWrite);
        r.browse(localBrowse);
        ws.closeAll();
        r.shared = true;
        openOrderTables(true);
        for (int on : {1, 0}) {
            look(on);
            r.fieldWrites(writes[on]);
            r.invoiceSave(saves[on]);
            r.browse(browses[on]);
        }
        ws.closeAll();
    }
    look(false);
    load.note();
    std::printf("%d rounds, all taken in turn, %s\n", rounds, load.text().c_str());
    print("local mode, field write (put, synced)", "us", "%.1f", localWrite);
    print("local mode, browse of 1,000 rows in index order", "ms", "%.2f", localBrowse, " a row");
    for (int on : {1, 0}) {
        std::printf("network mode, the look for saves of workstations that are gone %s:\n", on ? "on" : "off");
        print("field write (lock, put, synced, unlock)", "us", "%.1f", writes[on]);
        print("invoice save (10 lines rewritten, 2 appended, a total)", "ms", "%.2f", saves[on]);
        print("browse of 1,000 rows in index order", "ms", "%.2f", browses[on], " a row");
    }
    auto figure = [](const char* name, const Figure& f) {
        std::printf("figure %s %.3f\nfigure %s_floor %.3f\n", name, f.timed.median(), name, f.floor.median());
        if (!f.bare.empty()) std::printf("figure %s_bare_calls %.3f\n", name, f.bare.median());
    };
    figure("write_local_us", localWrite);
    figure("browse_local_ms", localBrowse);
    figure("write_net_us", writes[1]);
    figure("write_net_nolook_us", writes[0]);
    figure("save_net_ms", saves[1]);
    figure("save_net_nolook_ms", saves[0]);
    figure("browse_net_ms", browses[1]);
    figure("browse_net_nolook_ms", browses[0]);
    std::printf("figure browse_net_calls_a_row %.3f\nfigure browse_net_nolook_calls_a_row %.3f\n", browses[1].callCount,
                browses[0].callCount);
    if (own) fs::remove_all(dir);
    return 0;
}

// Cost of the rollback journal on a synthetic save (the invoice editor's real save is timed
// by bench_invoicing): the save (records rewritten with an indexed field changed, records
// appended with their index entries and a memo, a total set in a second table) beside its
// floor (bench_floor.h): the same bytes of the same files written and the files the save
// syncs synced, without journal or index search (on shared files under a lock each), in
// turn in one run on the same files. Local (exclusive) and network (shared) opening. Prints milliseconds per save and
// the ratio to the floor. The files live in the given directory (default: a new one under
// /tmp), on the disk whose syncs the journal pays for.
//
// Then one write outside a save: a field put (each one writes the record, with its index
// entries when an indexed field changes; whole or not at all when a write fails) and an
// append (the blank record with its entries in both indexes), each beside its floor taken
// from one write of the same kind in the same round. Microseconds per write (median of the
// rounds), the kinds taken in turn round by round.
//
// Then, in network mode, the look for journals left by a workstation that is gone, which
// every lock of a table, index or memo file and every read of a shared record makes: the
// same save, a field write as an editor makes it (record locked, field put, unlocked) and a
// browse of 1,000 rows (a seek, then row by row in index order, four fields of each read)
// with the look and without it, in turn round by round, in a directory of 150 further files
// (as an installation's).
//
//   bench_journal [directory] [saves] [rewrites] [appends]   defaults: 40 saves, 20, 10
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "bench_tables.h"
#include "bench_util.h"
#include "platform/base/settings.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/workspace.h"

using namespace zev;
using namespace zev::rdd;
using namespace zev::bench;

namespace {

struct Save {
    int rewrites, appends;
    std::mt19937 rng{11};

    void run() {
        Workspace& ws = workspace();
        WorkArea& lines = ws.area(1);
        WorkArea& orders = ws.area(2);
        std::vector<uint32_t> recs;
        for (int i = 0; i < rewrites; ++i) recs.push_back(1 + rng() % kLines);
        Transaction t("Rechnung");
        for (uint32_t r : recs) {
            lines.goTo(r);
            lines.lockRecord(r);
            lines.gather({Value(), Value(), Value("Neu " + std::to_string(rng() % 100000)), Value(1.5)});
        }
        for (int i = 0; i < appends; ++i) {
            lines.append(false);
            lines.gather({Value(double(rng() % kOrders)), Value(double(i)), Value("Zeile " + std::to_string(rng() % 100000)),
                          Value(2.5), Value(i == 0 ? std::string(300, 'n') : std::string())});
        }
        uint32_t o = 1 + rng() % kOrders;
        orders.goTo(o);
        orders.lockRecord(o);
        orders.gather({Value(), Value(double(rng() % 100000))});
        t.commit();
        lines.unlock();
        orders.unlock();
    }
};

const std::vector<std::string> kFiles = {"lines.dbf",  "lines.dbt",  "linesn.ntx",
                                         "linest.ntx", "orders.dbf", "ordersn.ntx"};

// Microseconds per write of the field writes and appends outside a save and their floors.
void fieldWrites(bool shared) {
    constexpr int kRounds = 41, kPerRound = 200;
    Workspace& ws = workspace();
    ws.select(1);
    WorkArea& lines = ws.current();
    std::mt19937 rng(5);
    const uint32_t recno = 1 + rng() % kLines;
    lines.goTo(recno);
    lines.lockRecord(recno);
    std::string was = lines.fieldGet(3).str();
    was.erase(was.find_last_not_of(' ') + 1);
    enum { betrag, text, append, kKinds };
    std::vector<double> us[kKinds][2];  // [kind][0: floor, 1: the write]
    std::string floorText[kKinds];
    Floor floor(kFiles);
    int n = 0;
    auto write = [&](int kind) {
        ++n;
        if (kind == betrag) lines.fieldPut(4, Value((n % 100000) / 100.0));
        // Its key moves to the next place and back, on the same index page.
        else if (kind == text) lines.fieldPut(3, Value(n % 2 ? was + "x" : was));
        else lines.append();
    };
    for (int round = 0; round < kRounds; ++round)
        for (int kind = 0; kind < kKinds; ++kind) {
            auto t0 = Clock::now();
            for (int i = 0; i < kPerRound; ++i) write(kind);
            us[kind][1].push_back(ms(t0, Clock::now()) * 1000.0 / kPerRound);
            floor.capture([&] { write(kind); });
            floorText[kind] = floor.text();
            double sum = 0;
            for (int i = 0; i < kPerRound; ++i) sum += floor.replay(shared);
            us[kind][0].push_back(sum * 1000.0 / kPerRound);
            if (kind == append) {
                lines.goTo(recno);
                lines.lockRecord(recno);
            }
        }
    auto one = [&](int kind, const char* what) {
        const double f = median(us[kind][0]), w = median(us[kind][1]);
        char t[256];
        std::snprintf(t, sizeof t, "%s %.2f beside its floor %.2f (%s): %.1fx", what, w, f, floorText[kind].c_str(),
                      w / f);
        return std::string(t);
    };
    std::printf("%s, one write outside a save (us, median of %d rounds of %d; the floor: its writes and file syncs "
                "alone): %s; %s; %s; load %s\n",
                shared ? "network" : "local", kRounds, kPerRound, one(betrag, "field put, field not indexed").c_str(),
                one(text, "indexed field changed").c_str(), one(append, "append with 2 index entries").c_str(),
                loadAverage().c_str());
    lines.unlock();
}

// A browse of 1,000 rows of the lines in the order of their first index, from an order on.
void browse(WorkArea& lines, uint32_t order) {
    char key[16];
    std::snprintf(key, sizeof key, "%6u", order);
    lines.seek(Value(key), true);
    double sum = 0;
    for (int i = 0; i < 1000 && !lines.eof(); ++i) {
        sum += lines.fieldGet(1).n() + lines.fieldGet(2).n() + lines.fieldGet(4).n();
        sum += double(lines.fieldGet(3).str().size());
        lines.skip(1);
    }
    if (sum < 0) std::printf("%f\n", sum);  // keeps the reads
}

// The save, the locked field write and the browse with the look for left journals and
// without it.
void leftJournalLook(Save& save, int saves) {
    for (int i = 0; i < 150; ++i) std::fclose(std::fopen(("andere" + std::to_string(i) + ".dbf").c_str(), "w"));
    Workspace& ws = workspace();
    WorkArea& lines = ws.area(1);
    constexpr int kPerRound = 200;
    std::vector<double> saveMs[2], writeUs[2], browseMs[2];
    int n = 0;
    for (int i = 0; i < saves; ++i)
        for (int look = 0; look < 2; ++look) {
            if (look) rollBackLeftJournals(".");
            else journal::stopWatching();
            auto t0 = Clock::now();
            save.run();
            saveMs[look].push_back(ms(t0, Clock::now()));
            const uint32_t recno = 1 + static_cast<uint32_t>(i * 37 % kLines);
            t0 = Clock::now();
            for (int k = 0; k < kPerRound; ++k, ++n) {
                lines.goTo(recno);
                lines.lockRecord(recno);
                lines.fieldPut(4, Value((n % 100000) / 100.0));
                lines.unlock();
            }
            writeUs[look].push_back(ms(t0, Clock::now()) * 1000.0 / kPerRound);
            t0 = Clock::now();
            browse(lines, 1 + static_cast<uint32_t>(i * 97 % (kOrders - 100)));
            browseMs[look].push_back(ms(t0, Clock::now()));
        }
    journal::stopWatching();
    std::printf("network, look for left journals at every lock and shared read: save without %.2f ms, with %.2f ms "
                "(%.2fx); field write (lock, put, unlock) without %.2f us, with %.2f us (%.2fx); browse of 1,000 rows "
                "without %.2f ms, with %.2f ms (%.2fx); %d rounds; load %s\n",
                median(saveMs[0]), median(saveMs[1]), median(saveMs[1]) / median(saveMs[0]), median(writeUs[0]),
                median(writeUs[1]), median(writeUs[1]) / median(writeUs[0]), median(browseMs[0]), median(browseMs[1]),
                median(browseMs[1]) / median(browseMs[0]), saves, loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string dir = enterBenchDirectory(argc > 1 ? argv[1] : std::string(), "bench_journal");
    const int saves = argc > 2 ? std::atoi(argv[2]) : 40;
    Save save{argc > 3 ? std::atoi(argv[3]) : 20, argc > 4 ? std::atoi(argv[4]) : 10};
    if (dir.empty()) return 1;
    makeOrderTables();
    std::printf("save: %d records rewritten (indexed field changed), %d appended (2 indexes, a memo), "
                "1 total set; %d saves per figure; load %s\n",
                save.rewrites, save.appends, saves, loadAverage().c_str());
    for (bool shared : {false, true}) {
        openOrderTables(shared);
        Workspace& ws = workspace();
        std::vector<double> times[2];
        Floor floor(kFiles);
        for (int i = 0; i < saves; ++i) {
            times[1].push_back(floor.capture([&] { save.run(); }));
            times[0].push_back(floor.replay(shared));
        }
        Series bare{times[0]}, journaled{times[1]};
        std::printf("%s, synthetic save (the real editor save: bench_invoicing), ms: with journal %s; its floor (its "
                    "writes and file syncs alone: %s) %s; ratio %s\n",
                    shared ? "network" : "local", journaled.text("%.2f").c_str(), floor.text().c_str(),
                    bare.text("%.2f").c_str(), ratios(journaled, bare).c_str());
        journal::stopWatching();
        fieldWrites(shared);
        if (shared) leftJournalLook(save, saves);
        ws.closeAll();
    }
    if (argc <= 1) fs::remove_all(dir);
    return 0;
}

// Invoicing benchmark on a large installation: the working directory of install/default with
// the sample cases copied under new order numbers and 1,000,000 invoice lines and 100,000
// insurance entries spread over them (20 lines an order; with fewer cases at most 99 an
// order, the most an invoice holds), the program starting on one of
// them, in local mode (the tables exclusive) or network mode (shared, as two workstations
// have them). Reported, in milliseconds: opening the invoice editor and saving its 20 lines,
// the first in the process; then the 20-line save (Alt+X, every line's amount changed as the
// clerk changes it, F10: the lines, their bookings and the totals rewritten) and a
// batch posting of 50 lines into 50 orders, each beside its floor in turns (bench_floor.h:
// the same bytes of the same files written and the files the save syncs synced, without
// journal or index search; in network mode under a lock on each file written), as best, median and worst with their ratios and the
// load seen; then Ctrl+Ins on a work copy of about 99 rows and the save of that copy,
// opening the batch posting, posting 50 batch lines, opening the order control, and a
// record move of the order control screen with its account.
//
//   bench_invoicing [directory] [cases] [rounds] [local|network]
//   defaults: bench_invoicing_data 50000 9 local
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_floor.h"
#include "bench_util.h"
#include "invoicing/common.h"
#include "invoicing/order_account.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "register_all.h"
#include "start/start_functions.h"
#include "start/startup.h"

using namespace zev;
using namespace zev::bench;

namespace {

// A step the script takes only on the screen it was written for; anywhere else the round
// cannot be timed (a save refused, a window not opened), and the run ends saying so.
void expect(bool on, const char* what) {
    if (on) return;
    std::fprintf(stderr, "bench_invoicing: %s; the rounds cannot be timed\n", what);
    std::exit(1);
}

// The batch window's lines: 50 lines of 12.50 into 50 orders from `first` in steps of 7.
void fillBatch(double first) {
    expect(rdd::workspace().area(invoicing::kBatchCopy).used(), "the batch posting did not open");
    rdd::WorkArea& b = rdd::workspace().area(invoicing::kBatchCopy);
    for (int i = 0; i < 50; ++i) {
        b.goTo(static_cast<uint32_t>(i + 1));
        b.fieldPut(b.fieldPos("AUFTRNR"), Value(first + 7 * i));
        b.fieldPut(b.fieldPos("BEZEICH"), Value("Nachtrag"));
        b.fieldPut(b.fieldPos("KENNZ"), Value("2"));
        b.fieldPut(b.fieldPos("BETRAGEU"), Value(12.5));
    }
    b.goTop();
}

// What the clerk changes before a save: every line of the editor's work copy that has an
// amount gets `delta` more (its twin in the other currency follows), so that the save
// rewrites the lines, their articles' bookings and the invoice totals. Answers the lines.
int changeLines(double delta) {
    expect(rdd::workspace().area(invoicing::kInvoiceCopy).used(), "the invoice editor did not open");
    rdd::WorkArea& copy = rdd::workspace().area(invoicing::kInvoiceCopy);
    const uint32_t at = copy.recNo();
    int changed = 0;
    for (copy.goTop(); !copy.eof(); copy.skip(1)) {
        const double amount = invoicing::lineAmount(copy);
        if (amount == 0) continue;
        invoicing::setLineAmount(copy, amount + delta);
        ++changed;
    }
    copy.goTo(at);
    return changed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "bench_invoicing_data";
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    const bool network = argc > 4 && std::string(argv[4]) == "network";
    LargeSet large;
    if (argc > 2) large.cases = std::atoi(argv[2]);
    const int cases = large.cases;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!makeWorkDir(dir)) return 1;
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});
    const double order = 10001 + cases / 2;
    enlargeToLargeSet(large);
    rdd::workspace().closeAll();
    setLastCase(order);
    setNetworkMode(network);

    Clock::time_point tBatch0, tBatchOpen, tControl0;
    Clock::time_point t0, tOpen, tFirstSaved, tInsBefore, tInsAfter, tSaved, tPost0, tPosted, tControl, tMoved;
    const int moves = 200;
    size_t rows = 0, saveRows = 0;
    double accountMs = 0;
    LoadSeen load;
    xbp::ScriptedUser s;
    // F10 of the batch posting, `started` as the posting starts: in network mode after the
    // clerk has answered the notice that nobody may edit invoices while it runs.
    auto posting = [&s, network](const std::function<void()>& started) {
        if (!network) s.check(started);
        s.key(xbp::xbeK_F10);
        if (network) s.check(started).key(13);
    };
    s.check([&] { t0 = Clock::now(); });
    s.key(xbp::altKey('X'));
    s.check([&] {
        tOpen = Clock::now();
        saveRows = rdd::workspace().area(13).lastRec();
    });
    s.key(xbp::xbeK_F10);
    s.check([&] { tFirstSaved = Clock::now(); });
    // The save of the order's 20 lines and a batch posting, each beside its floor in turns
    // (taken from the round's own save; the first round only finds the files they write).
    std::vector<double> saveMs[2], postMs[2];  // [0] the save, [1] its floor
    std::optional<Floor> saveFloor, postFloor;
    Clock::time_point t;
    s.check([&] {
        saveFloor.emplace();
        postFloor.emplace();
    });
    int changedLines = 0;
    for (int r = 0; r < rounds; ++r) {
        s.check([&] { load.note(); });
        s.key(xbp::altKey('X'));
        s.check([&, r] {
            changedLines = changeLines(r % 2 == 0 ? 1 : -1);
            saveFloor->begin();
            t = Clock::now();
        });
        s.key(xbp::xbeK_F10);
        s.check([&] {
            saveMs[0].push_back(ms(t, Clock::now()));
            expect(!rdd::workspace().area(invoicing::kInvoiceCopy).used(), "the invoice save was refused");
            saveFloor->end();
            if (saveFloor->taken()) saveMs[1].push_back(saveFloor->replay(network));
        });
        s.key(xbp::altKey('B'));
        s.check([r] { fillBatch(10002 + 2 * r); });
        posting([&] {
            postFloor->begin();
            t = Clock::now();
        });
        s.check([&] {
            postMs[0].push_back(ms(t, Clock::now()));
            postFloor->end();
            if (postFloor->taken()) postMs[1].push_back(postFloor->replay(network));
        });
    }
    // A large work copy: Ctrl+Ins inserts rows, and the save of all of them.
    s.key(xbp::altKey('X'));
    for (int i = 0; i < 24; ++i) s.key(xbp::xbeK_CTRL_INS);
    s.check([&] { tInsBefore = Clock::now(); });
    s.key(xbp::xbeK_CTRL_INS);
    s.check([&] {
        tInsAfter = Clock::now();
        rows = rdd::workspace().area(13).lastRec();
    });
    s.key(xbp::xbeK_F10);
    s.check([&] { tSaved = Clock::now(); });
    s.check([&] { tBatch0 = Clock::now(); });
    s.key(xbp::altKey('B'));
    s.check([&] { tBatchOpen = Clock::now(); });
    s.check([] { fillBatch(10001); });
    posting([&] { tPost0 = Clock::now(); });
    s.check([&] {
        tPosted = Clock::now();
        auto a0 = Clock::now();
        for (int i = 0; i < 100; ++i) invoicing::KontrRech(strN(10001 + 13 * i, 6, 0));
        accountMs = ms(a0, Clock::now()) / 100;
    });
    s.check([&] { tControl0 = Clock::now(); });
    s.key(xbp::altKey('O'));
    s.check([&] { tControl = Clock::now(); });
    for (int i = 0; i < moves; ++i) s.key(xbp::xbeK_PGDN);
    s.check([&] { tMoved = Clock::now(); });
    s.key(27);
    s.key(27).answer(6);
    std::printf("load average at start: %s\n", loadAverage().c_str());
    runProgram(s);
    load.note();
    std::printf("cases: %d, invoice lines: %ld, insurance entries: %ld; invoice of order %.0f, its work copy %zu rows\n",
                cases, large.lines, large.entries, order, saveRows);
    std::printf("opening the invoice editor (first in the process): %.1f ms\n", ms(t0, tOpen));
    std::printf("saving the order's invoice (first in the process; bookings and totals): %.1f ms\n",
                ms(tOpen, tFirstSaved));
    Series save[2], post[2];
    for (int i = 0; i < 2; ++i)
        for (double x : saveMs[i]) save[i].add(x);
    for (int i = 0; i < 2; ++i)
        for (double x : postMs[i]) post[i].add(x);
    std::printf("%s mode; %d rounds, each save beside its floor, %s:\n", network ? "network" : "local", rounds,
                load.text().c_str());
    std::printf("  invoice save of the order's lines, %d of them changed, ms:      %s\n", changedLines,
                save[0].text("%.1f").c_str());
    std::printf("  its floor (%s), ms: %s\n", saveFloor->text().c_str(), save[1].text("%.2f").c_str());
    std::printf("  ratio: %s\n", ratios(save[0], save[1]).c_str());
    std::printf("  posting 50 batch lines into 50 orders, ms:                    %s\n", post[0].text("%.1f").c_str());
    std::printf("  its floor (%s), ms: %s\n", postFloor->text().c_str(), post[1].text("%.2f").c_str());
    std::printf("  ratio: %s\n", ratios(post[0], post[1]).c_str());
    std::printf("Ctrl+Ins on a work copy of %zu rows: %.1f ms\n", rows - 2, ms(tInsBefore, tInsAfter));
    std::printf("saving that work copy of %zu rows: %.1f ms\n", rows, ms(tInsAfter, tSaved));
    std::printf("opening the batch posting: %.1f ms\n", ms(tBatch0, tBatchOpen));
    std::printf("posting 50 batch lines into 50 orders: %.1f ms\n", ms(tPost0, tPosted));
    std::printf("order account (KontrRech): %.2f ms\n", accountMs);
    std::printf("opening the order control: %.1f ms\n", ms(tControl0, tControl));
    std::printf("order control record move with its account: %.2f ms each\n", ms(tControl, tMoved) / moves);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}

// Invoicing benchmark on a large installation: the working directory of install/default with
// the sample cases copied under new order numbers (with their insurance entries and invoice
// lines), the case the program starts on holding 20 invoice lines. Reported, in
// milliseconds: opening the invoice editor until it waits for input, Ctrl+Ins on a work copy
// of about 99 rows, saving the order (bookings and totals), posting 50 batch lines into 50
// orders, and a record move of the order control screen with its account.
//
//   bench_invoicing [directory] [cases]   defaults: bench_invoicing_data 50000
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_util.h"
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

// Copies the sample cases 1001.. under 10001.. with their entries and lines; the case
// `twenty` gets 20 invoice lines.
void enlarge(int copies, double twenty) {
    const char* tables[3] = {"best", "vv", "auftr"};
    for (int t = 0; t < 3; ++t) {
        auto rows = byOrder(openAlone(tables[t]));
        rdd::WorkArea& a = rdd::workspace().current();
        std::vector<double> samples;
        for (const auto& [nr, recs] : rows)
            if (nr > 1000) samples.push_back(nr);
        const int nrPos = a.fieldPos("AUFTRNR");
        for (int i = 0; i < copies; ++i) {
            const double order = 10001 + i;
            std::vector<Record> recs = rows[samples[static_cast<size_t>(i) % samples.size()]];
            if (t == 2 && order == twenty && !recs.empty())
                while (recs.size() < 20) recs.push_back(recs.front());
            int line = 0;
            for (Record r : recs) {
                r[nrPos - 1] = Value::num(order, 6, 0);
                if (t == 2) r[a.fieldPos("ZEILE") - 1] = Value(strN(++line, 2, 0));
                a.append();
                a.gather(r);
            }
        }
        a.close();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "bench_invoicing_data";
    const int cases = argc > 2 ? std::atoi(argv[2]) : 50000;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!makeWorkDir(dir)) return 1;
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});
    const double order = 10001 + cases / 2;
    enlarge(cases, order);
    rdd::workspace().closeAll();
    setLastCase(order);

    Clock::time_point t0, tOpen, tInsBefore, tInsAfter, tSaved, tPost0, tPosted, tControl, tMoved;
    const int moves = 200;
    size_t rows = 0;
    double accountMs = 0;
    xbp::ScriptedUser s;
    s.check([&] { t0 = Clock::now(); });
    s.key(xbp::altKey('X'));
    s.check([&] { tOpen = Clock::now(); });
    for (int i = 0; i < 24; ++i) s.key(xbp::xbeK_CTRL_INS);
    s.check([&] { tInsBefore = Clock::now(); });
    s.key(xbp::xbeK_CTRL_INS);
    s.check([&] {
        tInsAfter = Clock::now();
        rows = rdd::workspace().area(13).lastRec();
    });
    s.key(xbp::xbeK_F10);
    s.check([&] { tSaved = Clock::now(); });
    s.key(xbp::altKey('B'));
    s.check([] {
        rdd::WorkArea& b = rdd::workspace().area(14);
        for (int i = 0; i < 50; ++i) {
            b.goTo(static_cast<uint32_t>(i + 1));
            b.fieldPut(b.fieldPos("AUFTRNR"), Value(10001 + 7 * i));
            b.fieldPut(b.fieldPos("BEZEICH"), Value("Nachtrag"));
            b.fieldPut(b.fieldPos("KENNZ"), Value("2"));
            b.fieldPut(b.fieldPos("BETRAGEU"), Value(12.5));
        }
        b.goTop();
    });
    s.check([&] { tPost0 = Clock::now(); });
    s.key(xbp::xbeK_F10);
    s.check([&] {
        tPosted = Clock::now();
        auto a0 = Clock::now();
        for (int i = 0; i < 100; ++i) invoicing::KontrRech(strN(10001 + 13 * i, 6, 0));
        accountMs = ms(a0, Clock::now()) / 100;
    });
    s.key(xbp::altKey('O'));
    s.check([&] { tControl = Clock::now(); });
    for (int i = 0; i < moves; ++i) s.key(xbp::xbeK_PGDN);
    s.check([&] { tMoved = Clock::now(); });
    s.key(27);
    s.key(27).answer(6);
    runProgram(s);
    std::printf("cases: %d, invoice of order %.0f with 20 lines\n", cases, order);
    std::printf("opening the invoice editor: %.1f ms\n", ms(t0, tOpen));
    std::printf("Ctrl+Ins on a work copy of %zu rows: %.1f ms\n", rows - 2, ms(tInsBefore, tInsAfter));
    std::printf("saving the order (bookings and totals): %.1f ms\n", ms(tInsAfter, tSaved));
    std::printf("posting 50 batch lines into 50 orders: %.1f ms\n", ms(tPost0, tPosted));
    std::printf("order account (KontrRech): %.2f ms\n", accountMs);
    std::printf("order control record move with its account: %.2f ms each\n", ms(tControl, tMoved) / moves);
    return 0;
}

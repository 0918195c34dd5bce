// Insurance benchmark on a large installation: the working directory of install/default with
// the sample cases copied under new order numbers, two insurance entries each (100,000 for
// 50,000 cases), 10,000 insurers, and the case the program starts on holding 10 entries.
// Reported, in milliseconds: opening the insurance screen until it waits for input, saving
// it, and a lookup by a part of the name over all insurers until the list shows.
//
//   bench_insurance [directory] [cases] [insurers]   defaults: bench_insurance_data 50000 10000
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_util.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpdialog.h"
#include "register_all.h"
#include "start/start_functions.h"
#include "start/startup.h"

using namespace zev;
using namespace zev::bench;

namespace {

// Copies the sample cases under 10001.. with two entries each; the case `ten` gets ten.
void enlargeCases(int copies, double ten) {
    std::vector<Record> cases;
    rdd::WorkArea& best = openAlone("best");
    for (best.goTop(); !best.eof(); best.skip(1)) cases.push_back(readRecord(best));
    const int nrBest = best.fieldPos("AUFTRNR");
    for (int i = 0; i < copies; ++i) {
        Record r = cases[static_cast<size_t>(i) % cases.size()];
        r[nrBest - 1] = Value::num(10001 + i, 6, 0);
        best.append();
        best.gather(r);
    }
    best.close();
    rdd::WorkArea& vv = openAlone("vv");
    std::vector<Record> entries;
    for (vv.goTop(); !vv.eof(); vv.skip(1)) entries.push_back(readRecord(vv));
    const int nrVv = vv.fieldPos("AUFTRNR"), bb = vv.fieldPos("BB");
    for (int i = 0; i < copies; ++i) {
        const double order = 10001 + i;
        const int n = order == ten ? 10 : 2;
        for (int k = 0; k < n; ++k) {
            Record r = entries[static_cast<size_t>(2 * i + k) % entries.size()];
            r[nrVv - 1] = Value::num(order, 6, 0);
            r[bb - 1] = Value(std::to_string(k + 1));
            vv.append();
            vv.gather(r);
        }
    }
    vv.close();
}

void enlargeInsurers(int count) {
    rdd::WorkArea& vers = openAlone("vers");
    std::vector<Record> samples;
    for (vers.goTop(); !vers.eof(); vers.skip(1)) samples.push_back(readRecord(vers));
    const int code = vers.fieldPos("VERSKZ"), name = vers.fieldPos("NAME1");
    for (int i = static_cast<int>(samples.size()); i < count; ++i) {
        Record r = samples[static_cast<size_t>(i) % samples.size()];
        r[code - 1] = Value("V" + strZero(i, 4, 0));
        r[name - 1] = Value("Versicherungsverein " + std::to_string(i) + (i % 2 ? " Nord" : " Tolde"));
        vers.append();
        vers.gather(r);
    }
    vers.close();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "bench_insurance_data";
    const int cases = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int insurers = argc > 3 ? std::atoi(argv[3]) : 10000;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!makeWorkDir(dir)) return 1;
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});
    const double order = 10001 + cases / 2;
    enlargeCases(cases, order);
    enlargeInsurers(insurers);
    rdd::workspace().closeAll();
    setLastCase(order);

    Clock::time_point t0, tOpen, t1, tOpen2, tSave0, tSaved, tLook0, tList;
    uint32_t rows = 0, entries = 0, register_ = 0;
    xbp::ScriptedUser s;
    s.check([&] {
        entries = rdd::workspace().area(2).lastRec();
        register_ = rdd::workspace().area(5).lastRec();
        t0 = Clock::now();
    });
    press(s, "Versicherungen");
    s.check([&] {
        tOpen = Clock::now();
        rows = rdd::workspace().area(12).lastRec();
        tSave0 = Clock::now();
    });
    s.key(xbp::xbeK_F10);
    s.check([&] { tSaved = Clock::now(); });
    s.check([&] { t1 = Clock::now(); });
    press(s, "Versicherungen");
    s.check([&] { tOpen2 = Clock::now(); });
    press(s, "Neu");
    s.key(xbp::xbeK_TAB).type("Tolde");
    s.check([&] { tLook0 = Clock::now(); });
    s.key(xbp::xbeK_ENTER);
    s.check([&] { tList = Clock::now(); });
    s.key(27);
    s.key(27).answer(7);
    s.key(27).answer(6);
    std::printf("load average at start: %s\n", loadAverage().c_str());
    runProgram(s);
    std::printf("cases: %d, insurance entries: %u, insurers: %u; order %.0f with %u rows\n", cases, entries,
                register_, order, rows);
    std::printf("opening the insurance screen: %.1f ms\n", ms(t0, tOpen));
    std::printf("opening it again: %.1f ms\n", ms(t1, tOpen2));
    std::printf("saving it: %.1f ms\n", ms(tSave0, tSaved));
    std::printf("lookup by a part of the name over all insurers, until the list shows: %.1f ms\n", ms(tLook0, tList));
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}

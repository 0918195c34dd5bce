// Case window benchmark: a working directory made from install/default and enlarged to a
// large installation (the sample cases copied under new order numbers with their insurance
// entries and invoice lines), then the program is started with a scripted user on the
// offscreen platform. Reported: the start-up up to the case window (including the start-up
// maintenance), opening the case window until it waits for input, and moving to the next
// case with the mask's push button (all fields read again), in milliseconds.
//
//   bench_cases [directory] [cases] [moves]   defaults: bench_cases_data 50000 500
#include <filesystem>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cases/case_window.h"
#include "cases/cases.h"
#include "editctl/editctl.h"
#include "masks/masks.h"
#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/macro.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpregister.h"
#include "register_all.h"
#include "start/start_functions.h"
#include "start/startup.h"

using namespace zev;

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

using Record = std::vector<Value>;

// The records of a table grouped by order number (field AUFTRNR).
std::map<double, std::vector<Record>> byOrder(rdd::WorkArea& a) {
    std::map<double, std::vector<Record>> groups;
    const int nr = a.fieldPos("AUFTRNR");
    for (a.goTop(); !a.eof(); a.skip(1)) {
        Record r;
        for (int i = 1; i <= a.fieldCount(); ++i) r.push_back(a.fieldGet(i));
        groups[a.fieldGet(nr).n()].push_back(std::move(r));
    }
    return groups;
}

rdd::WorkArea& openAlone(const std::string& table) {
    rdd::workspace().select(1);
    rdd::workspace().use(false, table, table, false);
    return rdd::workspace().current();
}

// Appends `copies` copies of the sample cases 1001.. under the numbers 10001.., each with
// its insurance entries and invoice lines. Returns the number of records written.
long enlarge(int copies) {
    long written = 0;
    std::map<double, std::vector<Record>> rows[3];
    const char* tables[3] = {"best", "vv", "auftr"};
    for (int t = 0; t < 3; ++t) {
        rows[t] = byOrder(openAlone(tables[t]));
        rdd::workspace().current().close();
    }
    std::vector<double> samples;
    for (const auto& [nr, recs] : rows[0])
        if (nr > 1000) samples.push_back(nr);
    for (int t = 0; t < 3; ++t) {
        rdd::WorkArea& a = openAlone(tables[t]);
        const int nrPos = a.fieldPos("AUFTRNR"), namePos = a.fieldPos("NAME");
        for (int i = 0; i < copies; ++i) {
            const double sample = samples[static_cast<size_t>(i) % samples.size()];
            for (Record r : rows[t][sample]) {
                r[nrPos - 1] = Value::num(10001 + i, 6, 0);
                if (t == 0) r[namePos - 1] = Value(r[namePos - 1].str().substr(0, 22) + " " + std::to_string(i));
                a.append();
                a.gather(r);
                ++written;
            }
        }
        a.close();
    }
    return written;
}

void setLastCase(double nr) {
    rdd::WorkArea& a = openAlone("mwstdat");
    a.goTop();
    a.fieldPut(a.fieldPos("PUBAUF"), Value(strN(nr, 6, 0)));
    a.close();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "bench_cases_data";
    const int cases = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int moves = argc > 3 ? std::atoi(argv[3]) : 500;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir);
    if (::chdir(dir.c_str()) != 0) return 1;
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});

    auto g0 = Clock::now();
    long records = enlarge(cases);
    rdd::workspace().closeAll();
    setLastCase(10001 + cases / 2);
    std::printf("data: %d cases, %ld records written in %.0f ms\n", cases, records, ms(g0, Clock::now()));

    Clock::time_point tMain, tBestp, tOpen, tMoved;
    std::string firstName, lastName;
    auto shownName = [] {
        rdd::WorkArea& best = rdd::workspace().area(1);
        return best.fieldGet(best.fieldPos("NAME")).str();
    };
    setBestp([&tBestp](const std::string& title) {
        tBestp = Clock::now();
        CaseWindow(title);
    });
    xbp::ScriptedUser s;
    s.check([&] {
        tOpen = Clock::now();
        firstName = shownName();
    });
    for (int i = 0; i < moves; ++i) s.key(xbp::xbeK_PGDN);
    s.check([&] {
        tMoved = Clock::now();
        lastName = shownName();
    });
    s.key(27).answer(6);
    s.install();
    tMain = Clock::now();
    try {
        MAIN();
    } catch (const QuitProgram&) {
    }
    xbp::ScriptedUser::uninstall();
    start::closeAllTables();

    std::printf("start-up up to the case window (with maintenance): %.0f ms\n", ms(tMain, tBestp));
    std::printf("opening the case window: %.1f ms\n", ms(tBestp, tOpen));
    std::printf("next case (%d moves, all fields read again): %.2f ms each\n", moves, ms(tOpen, tMoved) / moves);
    std::printf("first case shown: %s / after the moves: %s\n", firstName.c_str(), lastName.c_str());
    return firstName == lastName ? 1 : 0;
}

// Case window benchmark: a working directory made from install/default and enlarged to a
// large installation (the sample cases copied under new order numbers with their insurance
// entries and invoice lines), then the program is started with a scripted user on the
// offscreen platform. Reported: the start-up up to the case window (including the start-up
// maintenance), opening the case window until it waits for input, and moving to the next
// case with the mask's push button (all fields read again), in milliseconds.
//
//   bench_cases [directory] [cases] [moves]   defaults: bench_cases_data 50000 500
//
// A second mode times the program as a user meets it on the default data: from the process
// start (loading, Qt, registration, settings, start-up maintenance) to the shown case
// window, then the next case, best of three fresh processes each on a fresh working
// directory made from install/default:
//
//   bench_cases start [directory] [runs]        defaults: bench_cases_start 3
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QApplication>

#include "bench_data.h"
#include "bench_util.h"
#include "cases/case_window.h"
#include "cases/cases.h"
#include "editctl/editctl.h"
#include "masks/masks.h"
#include "platform/base/settings.h"
#include "platform/dev/devices.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/macro.h"
#include "platform/macro/stdlib.h"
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
using namespace zev::bench;

namespace {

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

int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The child process: starts the program in the current directory and writes the moments
// (monotonic clock) the case window waits for input and the next case is shown.
int startChild(int argc, char** argv, const std::string& out) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    macro::setAppName("zev_rodod");
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});
    int64_t shown = 0, next = 0;
    xbp::ScriptedUser s;
    s.check([&] { shown = monotonicNs(); });
    s.key(xbp::xbeK_PGDN);
    s.check([&] {
        next = monotonicNs();
        std::ofstream(out) << shown << " " << next << "\n";
        std::fflush(nullptr);
        ::_exit(0);  // the figures are taken; no tear-down
    });
    s.install();
    start::startTableEngine();
    AppSys();
    MAIN();
    return 1;
}

// Spawns `runs` fresh processes of this program on fresh copies of the default data.
int startBench(const char* self, const std::string& dir, int runs) {
    namespace fs = std::filesystem;
    std::printf("load average at start: %s\n", loadAverage().c_str());
    double best = 1e9, bestNext = 1e9;
    std::vector<double> all;
    for (int i = 0; i < runs; ++i) {
        std::error_code ec;
        makeDataDir(dir);
        const std::string out = fs::absolute(dir + ".times").string();
        fs::remove(out, ec);
        std::string child = "child", outArg = out, dirArg = dir;
        char* argv[] = {const_cast<char*>(self), child.data(), dirArg.data(), outArg.data(), nullptr};
        pid_t pid;
        const int64_t t0 = monotonicNs();
        if (::posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return 1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        int64_t shown = 0, next = 0;
        std::ifstream(out) >> shown >> next;
        if (!shown) {
            std::printf("run %d: the case window was not shown\n", i + 1);
            return 1;
        }
        all.push_back((shown - t0) / 1e6);
        best = std::min(best, (shown - t0) / 1e6);
        bestNext = std::min(bestNext, (next - shown) / 1e6);
    }
    std::printf("process start to the shown case window (default data): %.0f ms best of %d (runs:", best, runs);
    for (double t : all) std::printf(" %.0f", t);
    std::printf(")\nnext case: %.1f ms\nload average at the end: %s\n", bestNext, loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "start")
        return startBench(argv[0], argc > 2 ? argv[2] : "bench_cases_start", argc > 3 ? std::atoi(argv[3]) : 3);
    if (argc > 3 && std::string(argv[1]) == "child") {
        if (::chdir(argv[2]) != 0) return 1;
        return startChild(argc, argv, argv[3]);
    }
    const std::string dir = argc > 1 ? argv[1] : "bench_cases_data";
    const int cases = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int moves = argc > 3 ? std::atoi(argv[3]) : 500;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    if (!makeWorkDir(dir)) return 1;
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

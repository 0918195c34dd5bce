// Case window benchmark: a working directory made from install/default and enlarged to a
// large installation (the sample cases copied under new order numbers, the invoice lines and
// insurance entries spread over them), then the program is started with a scripted user on the
// offscreen platform. Reported: the start-up up to the case window (including the start-up
// maintenance), opening the case window until it waits for input, and moving to the next
// case with the mask's push button (all fields read again), in milliseconds.
//
//   bench_cases [directory] [cases] [moves]   defaults: bench_cases_data 50000 500
//   (the large set: 50,000 cases, 1,000,000 invoice lines, 100,000 insurance entries)
//
// A second mode times the start as a user meets it on the default data, in `runs` fresh
// processes each on a fresh working directory made from install/default. With a display
// (DISPLAY set; openbox or another window manager running) it starts the real program
// (zev_rodod of the build) there and measures from the X server's side: from the process
// start to the last drawing of its windows once the case window is mapped, then Page Up and
// Page Down in turn, sent through XTEST, each to the last drawing it caused; beside the same
// for a bare Qt window with 70 line edits that sets all their texts on those keys (the peer),
// run in turn; the peer's window takes the place and size the program's case window had, so
// that both draw the same pixels. Another build of the program can be named to be measured
// beside the same peer. Without a display it starts this benchmark's own copy of the program on the
// offscreen platform up to the case window waiting for input, then the next case, and says so.
// Each figure is printed as best, median and worst of the runs with the load seen:
//
//   bench_cases start [directory] [runs] [program]   defaults: bench_cases_start 7, zev_rodod of the build
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QWidget>
#include <QKeyEvent>
#ifdef ZEV_BENCH_DISPLAY
#include "bench_display.h"
#endif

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

#ifndef ZEV_BENCH_DISPLAY
int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
#endif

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

// The peer: a bare Qt window with 70 line edits, titled `title`, shown; Page Down and Page
// Up set the text of every line edit anew, as the case window does with its fields. Given a
// place and size (x y w h, as the program's case window had them on the screen), the window
// takes them, so that as many pixels are drawn as for the program. Runs until killed.
int peerChild(int argc, char** argv, const char* title, const std::vector<int>& geometry) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(title);
    auto* grid = new QGridLayout(&w);
    std::vector<QLineEdit*> edits;
    for (int i = 0; i < 70; ++i) {
        edits.push_back(new QLineEdit(QString::number(i)));
        grid->addWidget(edits.back(), i % 18, i / 18);  // four columns, like the case window's fields
    }
    struct Moves : QObject {
        std::vector<QLineEdit*>& edits;
        int shown = 0;
        explicit Moves(std::vector<QLineEdit*>& e) : edits(e) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k != Qt::Key_PageDown && k != Qt::Key_PageUp) return false;
            shown += k == Qt::Key_PageDown ? 1 : -1;
            for (size_t i = 0; i < edits.size(); ++i)
                edits[i]->setText(QString("Fall %1 Feld %2").arg(shown).arg(i));
            return true;
        }
    } moves(edits);
    app.installEventFilter(&moves);
    if (geometry.size() == 4) w.setGeometry(geometry[0], geometry[1], geometry[2], geometry[3]);
    w.show();
    return app.exec();
}

#ifdef ZEV_BENCH_DISPLAY
// One start on the display, measured by the X server: from the process start to the last
// drawing of its windows once the window titled `title` is mapped (then quiet for 300 ms).
// Then `moves` keys, Page Up and Page Down in turn, each from the key to the last drawing it
// caused (then quiet for 150 ms). The process is ended then.
struct DisplayRun {
    double start = -1;
    std::vector<double> moves;
    std::optional<WindowGeometry> window;  // the window titled `title`, as it was shown
};

DisplayRun runOnDisplay(DisplayWatch& watch, std::vector<std::string> args, const std::string& dir,
                        const std::string& title, int moves) {
    DisplayRun run;
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("QT_QPA_PLATFORM=")) envText.push_back(*e);
    std::vector<char*> env, argv;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string home = std::filesystem::current_path();
    if (::chdir(dir.c_str()) != 0) return run;
    pid_t pid;
    const int64_t t0 = monotonicNs();
    const int spawned = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data());
    if (::chdir(home.c_str()) != 0 || spawned != 0) return run;
    watch.follow(pid);
    const int64_t painted = watch.lastDrawing(300, 60000, title);
    if (painted) run.start = (painted - t0) / 1e6;
    run.window = watch.windowGeometry(title);
    for (int i = 0; painted && i < moves; ++i) {
        const int64_t k = monotonicNs();
        watch.key(i % 2 ? 0xff56 : 0xff55);  // Page Down, Page Up
        const int64_t drawn = watch.lastDrawing(150, 5000);
        run.moves.push_back(drawn ? (drawn - k) / 1e6 : -1);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return run;
}

// The start of the real program on the display beside the peer's, in turn, and the next
// case beside the peer setting its 70 texts, all measured from the X server's side.
int startOnDisplay(const char* self, const std::string& dir, int runs, std::string program) {
    namespace fs = std::filesystem;
    if (program.empty()) program = fs::path(self).parent_path().parent_path() / "zev_rodod";
    program = fs::absolute(program).string();
    if (!fs::exists(program)) {
        std::printf("the program %s is not built\n", program.c_str());
        return 1;
    }
    DisplayWatch watch;
    if (!watch.ok()) {
        std::printf("%s %s\n", watch.problem().c_str(), std::getenv("DISPLAY"));
        return 1;
    }
    std::printf("load average at start: %s\n", loadAverage().c_str());
    const int moves = 20;
    Series prog, peer, progMove, peerMove;
    LoadSeen load;
    const std::string peerTitle = "bench peer: 70 line edits";
    int failed = 0, otherSize = 0;
    WindowGeometry shown{0, 0, 0, 0};
    for (int i = 0; i < runs; ++i) {
        load.note();
        makeDataDir(dir);
        const DisplayRun a = runOnDisplay(watch, {program}, dir, start::kMainTitle, moves);
        std::vector<std::string> peerArgs = {fs::absolute(self).string(), "peer", peerTitle};
        if (a.window) {
            shown = *a.window;
            for (int v : {shown.x, shown.y, shown.w, shown.h}) peerArgs.push_back(std::to_string(v));
        }
        const DisplayRun b = runOnDisplay(watch, peerArgs, dir, peerTitle, moves);
        if (b.window && a.window && (b.window->w != shown.w || b.window->h != shown.h)) {
            ++otherSize;
            std::printf("run %d: the peer's window was %dx%d at %d,%d\n", i + 1, b.window->w, b.window->h, b.window->x,
                        b.window->y);
        }
        for (const auto& [r, starts, keys] : {std::tuple{&a, &prog, &progMove}, std::tuple{&b, &peer, &peerMove}}) {
            if (r->start < 0) ++failed;
            else starts->add(r->start);
            for (double m : r->moves)
                if (m < 0) ++failed;
                else keys->add(m);
        }
    }
    load.note();
    std::printf("measured on the display %s by the X server (DAMAGE), input through XTEST; %d runs, program and "
                "peer in turn, %s\nprogram: %s\n",
                std::getenv("DISPLAY"), runs, load.text().c_str(), program.c_str());
    std::printf("start to the shown case window, drawn (default data, start-up maintenance included), ms: %s\n",
                prog.text("%.0f").c_str());
    std::printf("peer, a bare Qt window with 70 line edits started the same way, ms:                  %s\n",
                peer.text("%.0f").c_str());
    std::printf("  both windows %dx%d at %d,%d (the peer is given the program's case window geometry)%s\n", shown.w,
                shown.h, shown.x, shown.y, otherSize ? "; NOT in every run: the window manager changed it" : "");
    std::printf("  ratio program / peer: %s (aim <= 1.2)\n", ratios(prog, peer).c_str());
    std::printf("next case, from the key to the last drawing (Page Up / Page Down in turn, %d per run), ms: %s\n",
                moves, progMove.text("%.2f").c_str());
    std::printf("peer setting the text of its 70 line edits, ms:                                     %s\n",
                peerMove.text("%.2f").c_str());
    std::printf("  ratio program / peer: %s\n", ratios(progMove, peerMove).c_str());
    if (failed) std::printf("%d starts or keys showed no drawing\n", failed);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return prog.empty() || peer.empty() ? 1 : 0;
}
#endif

// Spawns `runs` fresh processes of this program on fresh copies of the default data.
int startBench(const char* self, const std::string& dir, int runs, const std::string& program) {
    namespace fs = std::filesystem;
#ifdef ZEV_BENCH_DISPLAY
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) return startOnDisplay(self, dir, runs, program);
#endif
    std::printf("load average at start: %s\n", loadAverage().c_str());
    std::printf("measured: no display given, so this benchmark's own copy of the program on the offscreen "
                "platform, not zev_rodod on a screen\n");
    Series start, next;
    LoadSeen load;
    for (int i = 0; i < runs; ++i) {
        load.note();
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
        int64_t shown = 0, moved = 0;
        std::ifstream(out) >> shown >> moved;
        if (!shown) {
            std::printf("run %d: the case window was not shown\n", i + 1);
            return 1;
        }
        start.add((shown - t0) / 1e6);
        next.add((moved - shown) / 1e6);
    }
    load.note();
    std::printf("process start to the case window waiting for input (default data), %d runs, %s, ms: %s\n", runs,
                load.text().c_str(), start.text("%.0f").c_str());
    std::printf("next case, ms: %s\nload average at the end: %s\n", next.text("%.1f").c_str(), loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "start")
        return startBench(argv[0], argc > 2 ? argv[2] : "bench_cases_start", argc > 3 ? std::atoi(argv[3]) : 7,
                          argc > 4 ? argv[4] : "");
    if (argc > 2 && std::string(argv[1]) == "peer") {
        std::vector<int> geometry;
        for (int i = 3; i < argc && i < 7; ++i) geometry.push_back(std::atoi(argv[i]));
        return peerChild(argc, argv, argv[2], geometry);
    }
    if (argc > 3 && std::string(argv[1]) == "child") {
        if (::chdir(argv[2]) != 0) return 1;
        return startChild(argc, argv, argv[3]);
    }
    const std::string dir = argc > 1 ? argv[1] : "bench_cases_data";
    LargeSet large;
    if (argc > 2) large.cases = std::atoi(argv[2]);
    const int moves = argc > 3 ? std::atoi(argv[3]) : 500;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    if (!makeWorkDir(dir)) return 1;
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});

    auto g0 = Clock::now();
    long records = enlargeToLargeSet(large);
    rdd::workspace().closeAll();
    setLastCase(10001 + large.cases / 2);
    std::printf("data: %d cases, %ld invoice lines, %ld insurance entries; %ld records written in %.0f ms\n",
                large.cases, large.lines, large.entries, records, ms(g0, Clock::now()));
    std::printf("load average at start: %s\n", loadAverage().c_str());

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
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return firstName == lastName ? 1 : 0;
}

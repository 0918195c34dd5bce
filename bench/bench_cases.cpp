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
// A second mode times the start as a user meets it on the default data, best of `runs` fresh
// processes each on a fresh working directory made from install/default. With a display
// (DISPLAY set) it starts the real program (zev_rodod of the build) there and takes the
// moment its case window is mapped, beside the same for a bare Qt window with 70 line edits
// started the same way (the peer), run in turn. Without a display it starts this benchmark's
// own copy of the program on the offscreen platform up to the case window waiting for input,
// then the next case, and says so:
//
//   bench_cases start [directory] [runs]        defaults: bench_cases_start 3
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
#include <string>
#include <vector>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QWidget>
#ifdef ZEV_BENCH_XCB
#include <xcb/xcb.h>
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

// The peer: a bare Qt window with 70 line edits, titled `title`, shown; runs until killed.
int peerChild(int argc, char** argv, const char* title) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(title);
    auto* grid = new QGridLayout(&w);
    for (int i = 0; i < 70; ++i) grid->addWidget(new QLineEdit(QString::number(i)), i % 35, i / 35);
    w.show();
    return app.exec();
}

#ifdef ZEV_BENCH_XCB
// Whether a viewable window whose name contains `title` is on the display (searched three
// levels down, below a window manager's frames too).
bool titleMapped(xcb_connection_t* c, xcb_window_t w, const std::string& title, int depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree) return false;
    bool found = false;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_window_attributes_reply_t* at =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        const bool viewable = at && at->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(at);
        if (!viewable) continue;
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (name) {
            const std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                                   static_cast<size_t>(xcb_get_property_value_length(name)));
            found = text.find(title) != std::string::npos;
            std::free(name);
        }
        if (!found && depth > 1) found = titleMapped(c, kids[i], title, depth - 1);
    }
    std::free(tree);
    return found;
}

// Starts `argv` in `dir` with the display and without an offscreen platform, and answers
// the milliseconds until a window titled `title` is mapped (negative: not within 60 s). The
// process is ended then.
double timeToWindow(xcb_connection_t* c, std::vector<std::string> args, const std::string& dir,
                    const std::string& title) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("QT_QPA_PLATFORM=")) envText.push_back(*e);
    std::vector<char*> env, argv;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string home = std::filesystem::current_path();
    if (::chdir(dir.c_str()) != 0) return -1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    pid_t pid;
    const int64_t t0 = monotonicNs();
    const int spawned = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data());
    if (::chdir(home.c_str()) != 0 || spawned != 0) return -1;
    double took = -1;
    while (monotonicNs() - t0 < 60'000'000'000LL) {
        if (titleMapped(c, screen->root, title, 3)) {
            took = (monotonicNs() - t0) / 1e6;
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return -1;
        ::usleep(500);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return took;
}

// The start of the real program under the display beside the peer, in turn.
int startOnDisplay(const char* self, const std::string& dir, int runs) {
    namespace fs = std::filesystem;
    const std::string program = fs::absolute(fs::path(self).parent_path().parent_path() / "zev_rodod").string();
    if (!fs::exists(program)) {
        std::printf("the program %s is not built\n", program.c_str());
        return 1;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::printf("no connection to the display %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    std::printf("load average at start: %s\n", loadAverage().c_str());
    std::vector<double> prog, peer;
    const std::string peerTitle = "bench peer: 70 line edits";
    for (int i = 0; i < runs; ++i) {
        makeDataDir(dir);
        prog.push_back(timeToWindow(c, {program}, dir, start::kMainTitle));
        peer.push_back(timeToWindow(c, {fs::absolute(self).string(), "peer", peerTitle}, dir, peerTitle));
    }
    xcb_disconnect(c);
    auto list = [](const std::vector<double>& v) {
        for (double t : v) std::printf(" %.0f", t);
    };
    const double bestProg = *std::min_element(prog.begin(), prog.end());
    const double bestPeer = *std::min_element(peer.begin(), peer.end());
    std::printf("measured: %s on the display %s, from the process start until its case window is mapped\n",
                program.c_str(), std::getenv("DISPLAY"));
    std::printf("program start (default data, start-up maintenance included): %.0f ms best of %d (runs:", bestProg,
                runs);
    list(prog);
    std::printf(")\npeer, a bare Qt window with 70 line edits started the same way: %.0f ms best (runs:", bestPeer);
    list(peer);
    std::printf(")\nratio program / peer: %.2f\nload average at the end: %s\n", bestProg / bestPeer,
                loadAverage().c_str());
    return bestProg > 0 && bestPeer > 0 ? 0 : 1;
}
#endif

// Spawns `runs` fresh processes of this program on fresh copies of the default data.
int startBench(const char* self, const std::string& dir, int runs) {
    namespace fs = std::filesystem;
#ifdef ZEV_BENCH_XCB
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) return startOnDisplay(self, dir, runs);
#endif
    std::printf("load average at start: %s\n", loadAverage().c_str());
    std::printf("measured: no display given, so this benchmark's own copy of the program on the offscreen "
                "platform, not zev_rodod on a screen\n");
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
    if (argc > 2 && std::string(argv[1]) == "peer") return peerChild(argc, argv, argv[2]);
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

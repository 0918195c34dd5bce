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
// processes each on a fresh working directory made from install/default, in which the case
// before the stored one differs from it in every field (so the next case gives every field a
// new text). With a display (DISPLAY set; openbox or another window manager running) it
// starts the real program (zev_rodod of the build) there and measures from the X server's
// side: from the process start to the last drawing of its windows once the case window is
// mapped, then Page Up and Page Down in turn (between those two cases), sent through XTEST,
// each to the last drawing it caused. Beside it, run in turn, a bare Qt window with 70 line
// edits (the peer) the same way: on those keys it gives as many line edits a new text as the
// next case changes texts in the case window (counted once beforehand, offscreen: all of
// them), as a careful program sets only the texts that change; and, as the floor of a key's
// drawing, the same window setting the text of one line edit. The peer's window takes the
// place and size the program's case window had, so that both draw the same pixels. Another
// build of the program can be named to be measured in turn with this one, beside the same
// peer. Without a display it starts this benchmark's own copy of the program on the
// offscreen platform up to the case window waiting for input, then the next case, and says so.
// Each figure is printed as best, median and worst of the runs with the load seen:
//
//   bench_cases start [directory] [runs] [program] [other program]
//     defaults: bench_cases_start 7, zev_rodod of the build, none
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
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
#include "platform/rdd/dbf_structure.h"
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

// The texts of the text fields of the window on top.
std::vector<QString> shownTexts() {
    std::vector<QString> texts;
    xbp::XbpPtr top = xbp::modalTop();
    if (!top || !top->widget()) return texts;
    for (const QLineEdit* e : top->widget()->findChildren<QLineEdit*>()) texts.push_back(e->text());
    for (const QPlainTextEdit* e : top->widget()->findChildren<QPlainTextEdit*>()) texts.push_back(e->toPlainText());
    return texts;
}

// The child process: starts the program in the current directory and writes the moments
// (monotonic clock) the case window waits for input and the next case (Page Up) is shown,
// and how many of the case window's text fields that move gave another text, of how many.
int startChild(int argc, char** argv, const std::string& out) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    macro::setAppName("zev_rodod");
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});
    int64_t shown = 0, next = 0;
    std::vector<QString> before;
    xbp::ScriptedUser s;
    s.check([&] {
        shown = monotonicNs();
        before = shownTexts();
    });
    s.key(xbp::xbeK_PGUP);
    s.check([&] {
        next = monotonicNs();
        const std::vector<QString> after = shownTexts();
        size_t changed = 0;
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) changed += before[i] != after[i];
        std::ofstream(out) << shown << " " << next << " " << changed << " " << after.size() << "\n";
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
// Up give the first `changing` line edits a new text each (the rest keep theirs), as a
// careful program sets only the texts that change. Given a place and size (x y w h, as the
// program's case window had them on the screen), the window takes them, so that as many
// pixels are drawn as for the program. Runs until killed.
int peerChild(int argc, char** argv, const char* title, size_t changing, const std::vector<int>& geometry) {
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
        size_t changing;
        int shown = 0;
        Moves(std::vector<QLineEdit*>& e, size_t n) : edits(e), changing(std::min(n, e.size())) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress) return false;
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k != Qt::Key_PageDown && k != Qt::Key_PageUp) return false;
            shown += k == Qt::Key_PageDown ? 1 : -1;
            for (size_t i = 0; i < changing; ++i) edits[i]->setText(QString("Fall %1 Feld %2").arg(shown).arg(i));
            return true;
        }
    } moves(edits, changing);
    app.installEventFilter(&moves);
    if (geometry.size() == 4) w.setGeometry(geometry[0], geometry[1], geometry[2], geometry[3]);
    w.show();
    return app.exec();
}

// The case the program starts on, and the one before it, which Page Up shows.
constexpr double kStoredCase = 1042;

// A value of the field other than `v`, and other in its first character as shown.
Value otherValue(const rdd::DbfField& f, const Value& v) {
    switch (f.type) {
    case 'N':
    case 'F': return Value(v.n() + 1);
    case 'D': return Value::date(v.d() > 0 ? v.d() + 1 : 2461300);
    case 'L': return Value(!v.l());
    default: {
        const std::string t = v.str();
        std::string other = (t.empty() || t[0] != 'Z' ? "Z" : "Y") + t;
        if (f.type == 'C') other.resize(std::min<size_t>(other.size(), f.len));
        return Value(other);
    }
    }
}

// A fresh working directory in `dir` from the default data, the program starting on
// kStoredCase, and the case before it given another value in every field than that case.
void makeStartData(const std::string& dir) {
    makeDataDir(dir);
    const std::string home = std::filesystem::current_path();
    if (::chdir(dir.c_str()) != 0) return;
    setLastCase(kStoredCase);
    rdd::WorkArea& best = openAlone("best");
    std::map<double, uint32_t> records;
    for (best.goTop(); !best.eof(); best.skip(1)) records[best.fieldGet(1).n()] = best.recNo();
    auto stored = records.find(kStoredCase);
    if (stored != records.end() && stored != records.begin()) {
        best.goTo(stored->second);
        const Record shown = readRecord(best);
        best.goTo(std::prev(stored)->second);
        for (int i = 2; i <= best.fieldCount(); ++i) best.fieldPut(i, otherValue(*best.field(i), shown[i - 1]));
    }
    best.close();
    if (::chdir(home.c_str()) != 0) std::printf("could not return to %s\n", home.c_str());
}

// What one offscreen start of the program in a fresh process reports: the moments (monotonic
// clock) the case window waited for input and showed the next case, and how many of its
// text fields that move changed, of how many.
struct ChildRun {
    int64_t t0 = 0, shown = 0, next = 0;
    int changed = 0, fields = 0;
};

std::optional<ChildRun> runChild(const char* self, const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    makeStartData(dir);
    const std::string out = fs::absolute(dir + ".times").string();
    fs::remove(out, ec);
    std::string child = "child", outArg = out, dirArg = dir;
    char* argv[] = {const_cast<char*>(self), child.data(), dirArg.data(), outArg.data(), nullptr};
    ChildRun r;
    pid_t pid;
    r.t0 = monotonicNs();
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream(out) >> r.shown >> r.next >> r.changed >> r.fields;
    if (!r.shown) return std::nullopt;
    return r;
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

// One of the windows started in turn: a build of the program, or the peer.
struct Starter {
    Starter(std::string n, std::string p, int c = 0) : name(std::move(n)), program(std::move(p)), changing(c) {}
    std::string name;
    std::string program;  // a build of the program; empty for the peer
    int changing = 0;     // the peer's line edits that get a new text at each key
    Series start, move;
};

// The start of the real program (and of another build, if named) on the display beside the
// peer's, in turn, and the next case beside the peer setting as many texts as the next case
// changes and setting one text, all measured from the X server's side.
int startOnDisplay(const char* self, const std::string& dir, int runs, std::vector<std::string> programs) {
    namespace fs = std::filesystem;
    for (std::string& p : programs) {
        p = fs::absolute(p).string();
        if (!fs::exists(p)) {
            std::printf("the program %s is not built\n", p.c_str());
            return 1;
        }
    }
    DisplayWatch watch;
    if (!watch.ok()) {
        std::printf("%s %s\n", watch.problem().c_str(), std::getenv("DISPLAY"));
        return 1;
    }
    std::printf("load average at start: %s\n", loadAverage().c_str());
    const std::optional<ChildRun> counted = runChild(self, dir);
    // The peer changes as many texts as the program's next case does.
    const int changing = counted && counted->changed > 0 ? counted->changed : 70;
    std::vector<Starter> starters;
    for (size_t i = 0; i < programs.size(); ++i) starters.emplace_back(i ? "other program" : "program", programs[i]);
    starters.emplace_back("peer, " + std::to_string(changing) + " new texts", "", changing);
    starters.emplace_back("floor, peer, 1 new text", "", 1);
    const int moves = 20;
    LoadSeen load;
    const std::string peerTitle = "bench peer: 70 line edits";
    int failed = 0, otherSize = 0;
    WindowGeometry shown{0, 0, 0, 0};
    for (int i = 0; i < runs; ++i) {
        load.note();
        // The order turns from run to run; the first run starts the program first, so that
        // the peer has the place and size of its case window from the start.
        for (size_t j = 0; j < starters.size(); ++j) {
            Starter& st = starters[(j + static_cast<size_t>(i)) % starters.size()];
            std::vector<std::string> args = {st.program};
            std::string title = start::kMainTitle;
            if (st.program.empty()) {
                args = {fs::absolute(self).string(), "peer", peerTitle, std::to_string(st.changing)};
                for (int v : {shown.x, shown.y, shown.w, shown.h}) args.push_back(std::to_string(v));
                title = peerTitle;
            }
            makeStartData(dir);
            const DisplayRun r = runOnDisplay(watch, args, dir, title, moves);
            if (!st.program.empty() && r.window) shown = *r.window;
            if (st.program.empty() && r.window && (r.window->w != shown.w || r.window->h != shown.h)) {
                ++otherSize;
                std::printf("run %d: the peer's window was %dx%d at %d,%d\n", i + 1, r.window->w, r.window->h,
                            r.window->x, r.window->y);
            }
            if (r.start < 0) ++failed;
            else st.start.add(r.start);
            for (double m : r.moves)
                if (m < 0) ++failed;
                else st.move.add(m);
        }
    }
    load.note();
    const Starter& peer = starters[programs.size()];
    const Starter& floor = starters[programs.size() + 1];
    std::printf("measured on the display %s by the X server (DAMAGE), input through XTEST; %d runs, each window in "
                "turn, %s\n",
                std::getenv("DISPLAY"), runs, load.text().c_str());
    for (size_t i = 0; i < programs.size(); ++i)
        std::printf("%s: %s\n", starters[i].name.c_str(), programs[i].c_str());
    std::printf("start to the shown case window, drawn (default data, start-up maintenance included), ms:\n");
    for (size_t i = 0; i < programs.size(); ++i)
        std::printf("  %-24s %s; / peer: %s (aim <= 1.2)\n", starters[i].name.c_str(),
                    starters[i].start.text("%.0f").c_str(), ratios(starters[i].start, peer.start).c_str());
    std::printf("  %-24s %s (a bare Qt window with 70 line edits started the same way)\n", "peer",
                peer.start.text("%.0f").c_str());
    std::printf("  both windows %dx%d at %d,%d (the peer is given the program's case window geometry)%s\n", shown.w,
                shown.h, shown.x, shown.y, otherSize ? "; NOT in every run: the window manager changed it" : "");
    if (counted)
        std::printf("next case, from the key to the last drawing (Page Up / Page Down in turn, %d per run; the next "
                    "case changes %d of the case window's %d texts, counted offscreen), ms:\n",
                    moves, counted->changed, counted->fields);
    else
        std::printf("next case, from the key to the last drawing (Page Up / Page Down in turn, %d per run), ms:\n",
                    moves);
    for (size_t i = 0; i < programs.size(); ++i)
        std::printf("  %-24s %s; / peer: %s; / floor: %s\n", starters[i].name.c_str(),
                    starters[i].move.text("%.2f").c_str(), ratios(starters[i].move, peer.move).c_str(),
                    ratios(starters[i].move, floor.move).c_str());
    for (const Starter* p : {&peer, &floor})
        std::printf("  %-24s %s\n", p->name.c_str(), p->move.text("%.2f").c_str());
    if (failed) std::printf("%d starts or keys showed no drawing\n", failed);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    for (const Starter& st : starters)
        if (st.start.empty()) return 1;
    return 0;
}
#endif

// Spawns `runs` fresh processes of this program on fresh copies of the default data.
int startBench(const char* self, const std::string& dir, int runs, std::vector<std::string> programs) {
#ifdef ZEV_BENCH_DISPLAY
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY")) {
        if (programs.empty()) programs.push_back(std::filesystem::path(self).parent_path().parent_path() / "zev_rodod");
        return startOnDisplay(self, dir, runs, programs);
    }
#endif
    std::printf("load average at start: %s\n", loadAverage().c_str());
    std::printf("measured: no display given, so this benchmark's own copy of the program on the offscreen "
                "platform, not zev_rodod on a screen\n");
    Series start, next;
    LoadSeen load;
    int changed = 0, fields = 0;
    for (int i = 0; i < runs; ++i) {
        load.note();
        const std::optional<ChildRun> r = runChild(self, dir);
        if (!r) {
            std::printf("run %d: the case window was not shown\n", i + 1);
            return 1;
        }
        start.add((r->shown - r->t0) / 1e6);
        next.add((r->next - r->shown) / 1e6);
        changed = r->changed;
        fields = r->fields;
    }
    load.note();
    std::printf("process start to the case window waiting for input (default data), %d runs, %s, ms: %s\n", runs,
                load.text().c_str(), start.text("%.0f").c_str());
    std::printf("next case (%d of the case window's %d texts changed), ms: %s\nload average at the end: %s\n", changed,
                fields, next.text("%.1f").c_str(), loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "start")
        return startBench(argv[0], argc > 2 ? argv[2] : "bench_cases_start", argc > 3 ? std::atoi(argv[3]) : 7,
                          std::vector<std::string>(argv + std::min(argc, 4), argv + argc));
    if (argc > 3 && std::string(argv[1]) == "peer") {
        std::vector<int> geometry;
        for (int i = 4; i < argc && i < 8; ++i) geometry.push_back(std::atoi(argv[i]));
        return peerChild(argc, argv, argv[2], static_cast<size_t>(std::atoi(argv[3])), geometry);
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

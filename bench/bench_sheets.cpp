// Sheet printing benchmark: the invoice "BL_R" of an order with about ten pages (order 1042
// given 400 lines of own services and 10 of outside services), printed as a clerk prints it:
// the program starts on that case, Alt+X opens its invoice, and a click on "Druck" opens the
// preview. With a display (DISPLAY set and QT_QPA_PLATFORM=xcb; openbox or another window
// manager running) the click goes through the X server (XTEST) and each opening runs from it
// to the X server's last drawing of the program's windows (DAMAGE), as the clerk sees it.
// Without one (offscreen) it runs from the click to the preview waiting for input, and says
// so.
// The opening the clerk waits for is the first one of a program run: it is judged in fresh
// processes of this program, one after the other, each with the system's printers as the
// program asks them (nothing replaced), against its floor, the re-openings in the same
// processes, where nothing is done for the first time any more, and beside the first opening
// of fresh processes whose printing libraries the first preview loads. Then, in this process (the
// printers replaced by the PDF printer alone): the preview opened `runs` times in turn (Esc
// closes it), and in an opened preview a refresh (UPDATE: parameters taken over and every
// page laid out again), one page display, and the print job of two copies on the PDF printer
// and on the recording printer (layout and drawing without output). Each figure is printed
// as best, median and worst with the load seen.
//
//   bench_sheets [directory] [lines] [runs] [processes] [other]   defaults: bench_sheets_data 400 7 5
//   other: this benchmark built from another version of the program; its fresh processes are
//   run in turn with this one's and their first openings printed beside

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_util.h"
#include "platform/base/numbers.h"
#include "platform/gra/printer.h"
#include "platform/gra/window_device.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "preview/xbppreview.h"
#include "register_all.h"
#include "start/startup.h"
#ifdef ZEV_BENCH_DISPLAY
#include "bench_display.h"
#endif

using namespace zev;
using namespace zev::bench;

namespace {

preview::XbpPreviewPtr findPreview(const xbp::XbpPtr& root) {
    if (!root) return nullptr;
    for (const auto& c : root->childList()) {
        if (auto p = std::dynamic_pointer_cast<preview::XbpPreview>(c)) return p;
        if (auto p = findPreview(c)) return p;
    }
    return nullptr;
}

// Order 1042 given `lines` own lines and ten outside lines in the invoice lines table (the
// start's maintenance indexes them).
void addInvoiceLines(int lines) {
    rdd::WorkArea& w = openAlone("auftr");
    auto put = [&w](const char* f, const Value& v) { w.fieldPut(w.fieldPos(f), v); };
    for (int i = 0; i < lines + 10; ++i) {
        w.append();
        const bool own = i < lines;
        put("AUFTRNR", Value(1042));
        put("RN", Value(" "));
        put("KENNZ", Value(own ? "1" : "2"));
        put("ZEILE", Value(strN(i % 99 + 1, 2, 0)));
        put("MWST_SCHL", Value(own ? "3" : "0"));
        put("BEZEICH", Value((own ? "Leistung Nr. " : "Gebuehr Nr. ") + std::to_string(i + 1)));
        put("BETRAGEU", Value(10.0 + i % 37));
    }
    w.close();
}

void setCopies(const char* n) {
    rdd::WorkArea& p = openAlone("BL_Rp");
    for (p.goTop(); !p.eof(); p.skip(1))
        if (p.fieldGet(p.fieldPos("FELD")).str().starts_with("cAnz")) p.fieldPut(p.fieldPos("TEXT"), Value(n));
    p.close();
}

// Sees the native mouse button release come in (before the program's own filter takes it).
struct ReleaseSeen : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) seen = true;
        return false;
    }
};

// A click on the invoice's "Druck" and when it started; `drawn` later answers when the
// preview it opened is drawn.
class PrintClick {
public:
#ifdef ZEV_BENCH_DISPLAY
    PrintClick() {
        if (QGuiApplication::platformName() == "xcb" && watch_.ok()) {
            onDisplay_ = true;
            watch_.follow(::getpid());
        }
    }
#endif
    bool onDisplay() const { return onDisplay_; }

    // Clicks the button: through the X server on a display (the click is read in before
    // this returns, so the program's loop takes it next), else as the scripted user does.
    void click(xbp::ScriptedUser& s) {
        s.check([this] {
            auto b = findButton(xbp::modalTop(), "Druck");
            if (!b || !b->widget()) return;
            t0_ = Clock::now();
#ifdef ZEV_BENCH_DISPLAY
            if (onDisplay_) {
                const QPoint c = b->widget()->mapToGlobal(b->widget()->rect().center());
                ReleaseSeen seen;
                qApp->installEventFilter(&seen);
                watch_.click(c.x(), c.y());
                for (auto limit = Clock::now(); !seen.seen && ms(limit, Clock::now()) < 5000;)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                qApp->removeEventFilter(&seen);
                return;
            }
#endif
            xbp::sendNativeClick(b, {b->widget()->width() / 2, b->widget()->height() / 2});
        });
    }
    // Milliseconds from the click to the preview drawn (on a display: the last drawing, then
    // quiet for 200 ms), or to the preview waiting for input; negative when nothing was drawn.
    double drawn() {
#ifdef ZEV_BENCH_DISPLAY
        if (onDisplay_) {
            const int64_t last = watch_.lastDrawing(200, 10000, {}, [] { QApplication::processEvents(); });
            const int64_t start = std::chrono::duration_cast<std::chrono::nanoseconds>(t0_.time_since_epoch()).count();
            return last ? (last - start) / 1e6 : -1;
        }
#endif
        return ms(t0_, Clock::now());
    }

private:
#ifdef ZEV_BENCH_DISPLAY
    DisplayWatch watch_;
#endif
    bool onDisplay_ = false;
    Clock::time_point t0_;
};

// The working directory: order 1042 with its long invoice, printed in two copies, the case
// the program starts on.
bool prepare(const std::string& dir, int lines) {
    if (!makeWorkDir(dir)) return false;
    addInvoiceLines(lines);
    setCopies("2");
    setLastCase(1042);
    return true;
}

// The scripted user opens the case's invoice and then the preview `runs` times; each opening
// goes into `openings` (a failed one is counted in `failed`). `beforeClicks` is run once the
// invoice is open.
void openPreviews(xbp::ScriptedUser& s, PrintClick& print, int runs, Series& openings, int& failed, LoadSeen& load,
                  int& pageCount, const std::function<void()>& beforeClicks = {}) {
    s.key(xbp::altKey('X'));  // the invoice of the case shown
    if (beforeClicks) s.check(beforeClicks);
    for (int i = 0; i < runs; ++i) {
        s.check([&] { load.note(); });
        print.click(s);
        s.check([&] {
            const double t = print.drawn();
            if (t < 0) ++failed;
            else openings.add(t);
            if (auto p = findPreview(xbp::modalTop())) pageCount = p->numPages();
        });
        s.key(27);
    }
}

void leaveProgram(xbp::ScriptedUser& s) {
    s.key(27).answer(7);  // the invoice left without saving
    s.key(27).answer(6);  // the program ended
}

// One fresh process: the openings of the preview with the system's printers, printed as
// "openings: <first> <next> ..." (milliseconds), or "openings: failed". With `ahead` false
// the printing libraries are not loaded ahead once the case window is drawn (the printers
// are replaced until the invoice is open), so the first preview loads them.
int freshProcess(const std::string& dir, int lines, int runs, bool ahead) {
    if (!prepare(dir, lines)) return 1;
    xbp::ScriptedUser s;
    std::function<void()> beforeClicks;
    if (!ahead) {
        gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
        beforeClicks = [] { gra::PrinterSystem::setSystemPrintersForTest(std::nullopt); };
    }
    PrintClick print;
    Series openings;
    LoadSeen load;
    int failed = 0, pageCount = 0;
    openPreviews(s, print, runs, openings, failed, load, pageCount, beforeClicks);
    leaveProgram(s);
    runProgram(s);
    std::printf("openings:");
    if (failed || openings.empty()) std::printf(" failed");
    for (double t : openings.v) std::printf(" %.1f", t);
    std::printf("\n");
    return 0;
}

// Runs `program` (this program when empty) as a fresh process with `args` and answers what it
// printed.
std::string runFresh(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const char* path = program.empty() ? "/proc/self/exe" : program.c_str();
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    if (rc == 0) ::waitpid(pid, nullptr, 0);
    return text;
}

// The openings of the preview in fresh processes of one kind: the first ones and the
// re-openings in the same processes (the floor).
struct FreshOpenings {
    FreshOpenings(std::string p, bool a) : program(std::move(p)), ahead(a) {}
    std::string program;  // empty: this program
    bool ahead = true;
    Series first, floor;
    int failed = 0;
};

// The first openings of `processes` fresh processes and their re-openings (the floor), with
// the printing libraries loaded ahead and, interleaved, loaded by the first preview; with
// `other` (the same benchmark built from another version of the program) also its first
// openings, interleaved as well. The order of the kinds turns from one round to the next.
void judgeFirstOpening(const std::string& dir, int lines, int processes, const std::string& other) {
    std::vector<FreshOpenings> kinds;
    kinds.emplace_back("", true);
    kinds.emplace_back("", false);
    if (!other.empty()) kinds.emplace_back(other, true);
    LoadSeen load;
    for (int i = 0; i < processes; ++i)
        for (size_t j = 0; j < kinds.size(); ++j) {
            FreshOpenings& k = kinds[(i + j) % kinds.size()];
            load.note();
            const std::string text = runFresh(k.program, {"bench_sheets", "--fresh", dir + "_fresh", std::to_string(lines),
                                                          "3", k.ahead ? "ahead" : "at-preview"});
            const size_t at = text.find("openings:");
            std::vector<double> t;
            if (at != std::string::npos) {
                std::istringstream in(text.substr(at + 9));
                for (double x; in >> x;) t.push_back(x);
            }
            if (t.size() < 2) {
                ++k.failed;
                continue;
            }
            k.first.add(t[0]);
            for (size_t n = 1; n < t.size(); ++n) k.floor.add(t[n]);
        }
    load.note();
    auto ratio = [](const FreshOpenings& k) { return k.floor.median() > 0 ? k.first.median() / k.floor.median() : 0.0; };
    const FreshOpenings& ahead = kinds[0];
    std::printf("opening the preview, first in a fresh process (%d processes, the system's printers), ms: %s (aim <= "
                "150 at the median)\n",
                processes, ahead.first.text("%.1f").c_str());
    std::printf("  floor, re-openings in the same processes, ms: %s; first/floor at the median %.2f\n",
                ahead.floor.text("%.1f").c_str(), ratio(ahead));
    if (kinds.size() > 2) {
        const FreshOpenings& o = kinds[2];
        std::printf("  the same, the program of %s: first, ms: %s\n", other.c_str(), o.first.text("%.1f").c_str());
        std::printf("    its floor, ms: %s; first/floor at the median %.2f\n", o.floor.text("%.1f").c_str(), ratio(o));
    }
    std::printf("  comparison, the printing libraries loaded by the first preview, ms: %s; %s\n",
                kinds[1].first.text("%.1f").c_str(), load.text().c_str());
    for (const FreshOpenings& k : kinds)
        if (k.failed)
            std::printf("  %d fresh processes of %s measured nothing\n", k.failed,
                        k.program.empty() ? "this program" : k.program.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc > 1 && std::string(argv[1]) == "--fresh") {
        zev::registerEverything();
        setErrorHandler(nullptr);
        xbp::setDesktopSize({800, 600});
        return freshProcess(argc > 2 ? argv[2] : "bench_sheets_fresh", argc > 3 ? std::atoi(argv[3]) : 400,
                            argc > 4 ? std::max(2, std::atoi(argv[4])) : 3,
                            argc <= 5 || std::string(argv[5]) != "at-preview");
    }
    const std::string dir = argc > 1 ? argv[1] : "bench_sheets_data";
    const int lines = argc > 2 ? std::atoi(argv[2]) : 400;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const int processes = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const std::string other = argc > 5 ? argv[5] : "";

    std::printf("load average at start: %s\n", loadAverage().c_str());
    judgeFirstOpening(dir, lines, processes, other);

    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});
    gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});
    if (!prepare(dir, lines)) return 1;

    Series openings, updates, pages, pdfJob, recordingJob;
    LoadSeen load;
    int pageCount = 0, failed = 0;
    Clock::time_point tPrint;
    PrintClick print;

    xbp::ScriptedUser s;
    openPreviews(s, print, runs, openings, failed, load, pageCount);
    // In the preview: refreshes, page displays, then the jobs.
    for (int job = 0; job < 2; ++job) {
        s.check([job] { gra::PrinterSystem::setRecordingDefault(job == 1); });
        print.click(s);
        s.check([&, job] {
            auto p = findPreview(xbp::modalTop());
            if (!p || job == 1) return;
            for (int i = 0; i < runs; ++i) {
                auto t0 = Clock::now();
                p->UPDATE();
                updates.add(ms(t0, Clock::now()));
            }
            for (int i = 0; i < runs * 3; ++i) {
                auto t0 = Clock::now();
                p->drawPage(Value(1 + i % std::max(1, pageCount)));
                // the page on the screen: the drawing pass ends and the window paints it
                if (auto dev = std::dynamic_pointer_cast<gra::WindowDevice>(p->presSpace()->device())) {
                    dev->endPass();
                    if (dev->widget()) dev->widget()->repaint();
                }
                pages.add(ms(t0, Clock::now()));
            }
        });
        s.check([&] { tPrint = Clock::now(); });
        s.key(xbp::xbeK_F10);
        s.check([&, job] { (job ? recordingJob : pdfJob).add(ms(tPrint, Clock::now())); });
    }
    leaveProgram(s);
    load.note();
    runProgram(s);
    load.note();

    std::printf("invoice BL_R of order 1042: %d lines, %d pages\n", lines + 10, pageCount);
    if (print.onDisplay())
        std::printf("measured on the display %s: from the click on \"Druck\" (XTEST) to the X server's last drawing "
                    "of the program's windows (DAMAGE); %s\n",
                    std::getenv("DISPLAY"), load.text().c_str());
    else
        std::printf("measured offscreen (no display): from the click on \"Druck\" to the preview waiting for input, "
                    "not to drawn; %s\n",
                    load.text().c_str());
    if (!openings.empty())
        std::printf("opening the preview, printers replaced: first in the process %.1f ms; all %zu openings, ms: %s\n",
                    openings.v.front(), openings.size(), openings.text("%.1f").c_str());
    if (failed) std::printf("%d openings showed no drawing\n", failed);
    std::printf("preview refresh (UPDATE), ms: %s\n", updates.text("%.1f").c_str());
    std::printf("page display, ms: %s\n", pages.text("%.2f").c_str());
    std::printf("2-copy job on the PDF printer: %.0f ms; on the recording printer (same layout, no output): %.0f ms\n",
                pdfJob.best(), recordingJob.best());
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return pageCount > 0 ? 0 : 1;
}

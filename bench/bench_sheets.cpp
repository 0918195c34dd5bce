// Sheet printing benchmark: the invoice "BL_R" of an order with about ten pages (400 lines of
// own services and 10 of outside services in the invoice editor's work copy in area 13),
// printed from the case window through the preview. Reported: the first and the second
// opening of the preview in the process (from the print call until the preview waits for
// input), one preview refresh (UPDATE:
// parameters taken over and every page laid out again), one page display, a job of two
// copies on the PDF printer, and the same two-copy job on the recording printer (layout and
// drawing without output), in milliseconds.
//
//   bench_sheets [directory] [lines] [repeats]   defaults: bench_sheets_data 400 10
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_util.h"
#include "platform/base/numbers.h"
#include "platform/gra/printer.h"
#include "platform/gra/window_device.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "preview/xbppreview.h"
#include "register_all.h"
#include "start/startup.h"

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

// The editor's work copy of order 1042 with `lines` own lines and ten outside lines.
void makeWorkCopy(int lines) {
    rdd::Workspace& ws = rdd::workspace();
    ws.area(3).copyStructure("wbench.dbf");
    ws.select(13);
    ws.use(false, "wbench", "wbench", false);
    rdd::WorkArea& w = ws.current();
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
    w.goTop();
    ws.select(1);
}

void setCopies(const char* n) {
    rdd::Workspace& ws = rdd::workspace();
    const int old = ws.currentArea();
    ws.select(21);
    ws.use(false, "BL_Rp", "blrp", false);
    rdd::WorkArea& p = ws.current();
    for (p.goTop(); !p.eof(); p.skip(1))
        if (p.fieldGet(p.fieldPos("FELD")).str().starts_with("cAnz")) p.fieldPut(p.fieldPos("TEXT"), Value(n));
    p.close();
    ws.select(old);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "bench_sheets_data";
    const int lines = argc > 2 ? std::atoi(argv[2]) : 400;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 10;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    if (!makeWorkDir(dir)) return 1;
    zev::registerEverything();
    setErrorHandler(nullptr);
    xbp::setDesktopSize({800, 600});
    gra::PrinterSystem::setSystemPrintersForTest(std::vector<std::string>{});

    std::printf("load average at start: %s\n", loadAverage().c_str());
    std::vector<double> updates, pages;
    double pdfJob = 0, secondJob = 0, recordingJob = 0;
    std::vector<double> openings;  // print call until the preview waits for input
    Clock::time_point tCall;
    int pageCount = 0;
    Value total;
    Clock::time_point tPrint;

    // One print of the invoice: inside the preview `inPreview` runs, then F10 prints.
    auto printInvoice = [&](xbp::ScriptedUser& s, std::function<void()> inPreview, double& jobMs) {
        s.check([&, inPreview, &jobMs = jobMs] {
            // the nested preview takes the actions queued behind this one
            Args a{Value("BL_R"), Value(), Value(), Value(), Value(), Value("P"), Value("O")};
            tCall = Clock::now();
            total = Functions::call("BlattDRG", a);
            jobMs = ms(tPrint, Clock::now());
        });
        s.check([&] { openings.push_back(ms(tCall, Clock::now())); });
        s.check(inPreview);
        s.check([&] { tPrint = Clock::now(); });
        s.key(xbp::xbeK_F10);
    };

    xbp::ScriptedUser s;
    s.check([&] {
        makeWorkCopy(lines);
        setCopies("2");
    });
    printInvoice(
        s,
        [&] {
            auto p = findPreview(xbp::modalTop());
            if (!p) return;
            pageCount = p->numPages();
            for (int i = 0; i < repeats; ++i) {
                auto t0 = Clock::now();
                p->UPDATE();
                updates.push_back(ms(t0, Clock::now()));
            }
            for (int i = 0; i < repeats * 3; ++i) {
                auto t0 = Clock::now();
                p->drawPage(Value(1 + i % std::max(1, pageCount)));
                // the page on the screen: the drawing pass ends and the window paints it
                if (auto dev = std::dynamic_pointer_cast<gra::WindowDevice>(p->presSpace()->device())) {
                    dev->endPass();
                    if (dev->widget()) dev->widget()->repaint();
                }
                pages.push_back(ms(t0, Clock::now()));
            }
        },
        pdfJob);
    printInvoice(s, [] {}, secondJob);
    s.check([] { gra::PrinterSystem::setRecordingDefault(true); });
    printInvoice(s, [] {}, recordingJob);
    s.key(27).answer(6);
    runProgram(s);

    std::printf("invoice BL_R: %d lines, %d pages, total %.2f\n", lines + 10, pageCount, total.isNum() ? total.n() : -1.0);
    std::printf("opening the preview: first in the process %.1f ms, second %.1f ms, third (recording printer as "
                "default) %.1f ms (aim for the first <= 150 ms)\n",
                openings.size() > 0 ? openings[0] : -1.0, openings.size() > 1 ? openings[1] : -1.0,
                openings.size() > 2 ? openings[2] : -1.0);
    std::printf("preview refresh (UPDATE): median %.1f ms of %zu\n", median(updates), updates.size());
    std::printf("page display: median %.2f ms of %zu\n", median(pages), pages.size());
    std::printf("2-copy job on the PDF printer: %.0f ms\n", pdfJob);
    std::printf("2-copy job on the recording printer (same layout, no output): %.0f ms\n", recordingJob);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return pageCount > 0 ? 0 : 1;
}

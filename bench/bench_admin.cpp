// Definition-table editor benchmark: a working directory made from install/default with a
// mask table of 500 rows; the editor runs with a scripted user on the offscreen platform.
// Reported in milliseconds (best and median of the rounds): opening the editor until it waits
// for input (copy in position order, window, form, canvas), one row insertion by rewrite
// (FESatzEinfg on the 500-row work copy) and one full layout drawing (Zeichnen). Beside them,
// in the same rounds, the comparisons: the engine work of the opening alone (the position
// order file and the copy of the table, each written and synced) and the opening on the small
// shipped mask s_art. Also the opening of the form directory (BL_DIR) until it waits for
// input. The load average is printed at the start and at the end.
//
//   bench_admin [directory] [rows] [rounds]
//   defaults: bench_admin_data 500 5
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "admin/layout_drawing.h"
#include "admin/row_rewrite.h"
#include "bench_data.h"
#include "bench_util.h"
#include "platform/base/settings.h"
#include "platform/gra/gra_api.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/scripted.h"
#include "register_all.h"

using namespace zev;
using namespace zev::bench;

namespace {

double best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void line(const char* what, const std::vector<double>& v) {
    std::printf("  %-52s %8.1f %8.1f\n", what, best(v), median(v));
}

// The editor opened on `table` with the mask editor's own mask; `ready` runs when it waits
// for input, then Esc leaves it without writing back.
void runEditor(const std::string& table, const std::function<void()>& ready) {
    xbp::ScriptedUser s;
    s.check(ready);
    s.key(27);
    s.install();
    Args args{Value(), Value("s_files"), Value(table)};
    try {
        Functions::call("FilesEingabe", args);
    } catch (const xbp::ScriptExhausted&) {
        std::printf("the editor did not end\n");
    }
    xbp::ScriptedUser::uninstall();
    rdd::workspace().closeAll();
}

// The form directory opened as its menu button opens it; `ready` runs when it waits for
// input, then F10 closes it.
void runFormDirectory(const std::function<void()>& ready) {
    xbp::ScriptedUser s;
    s.check(ready);
    s.key(xbp::xbeK_F10);
    s.install();
    Args args{Value()};
    try {
        Functions::call("FormularVerwaltung", args);
    } catch (const xbp::ScriptExhausted&) {
        std::printf("the form directory did not end\n");
    }
    xbp::ScriptedUser::uninstall();
    rdd::workspace().closeAll();
}

// What the opening asks of the table engine: the order file on the table and the copy.
double copyAlone(const std::string& table) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(16);
    const auto t = Clock::now();
    ws.use(false, table, "sd", false);
    ws.current().createIndex("dFldPos", "Str(field_pos,3,0)");
    ws.current().copyTo("s_temp");
    ws.current().close();
    return ms(t, Clock::now());
}

// s_big: the rows of s_art repeated with new positions up to `rows` rows, areas among them.
void makeBigMask(int rows) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(1);
    ws.use(false, "s_art", "ART", false);
    ws.current().copyStructure("s_big");
    std::vector<std::vector<Value>> model;
    rdd::WorkArea& a = ws.current();
    for (a.goTop(); !a.eof(); a.skip(1)) {
        std::vector<Value> r;
        for (int i = 1; i <= a.fieldCount(); ++i) r.push_back(a.fieldGet(i));
        if (r[0].n() < 300) model.push_back(r);
    }
    a.close();
    ws.use(false, "s_big", "BIG", false);
    rdd::WorkArea& b = ws.current();
    for (int i = 0; i < rows; ++i) {
        std::vector<Value> r = model[static_cast<size_t>(i) % model.size()];
        r[0] = Value::num(1 + (i * 499) / rows, 3, 0);
        b.append();
        b.gather(r);
    }
    b.close();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "bench_admin_data";
    const int rows = argc > 2 ? std::atoi(argv[2]) : 500;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (!makeWorkDir(dir)) return 1;
    xbp::ensureApp();
    registerEverything();
    setErrorHandler(nullptr);
    resetSettings();
    settings().deleted = true;
    xbp::setDesktopSize({800, 600});
    makeBigMask(rows);

    std::printf("load average at start: %s\n", loadAverage().c_str());
    std::vector<double> open, insert, draw, copy, small, forms;
    for (int round = 0; round < rounds; ++round) {
        copy.push_back(copyAlone("s_big"));
        const Clock::time_point f0 = Clock::now();
        runFormDirectory([&] { forms.push_back(ms(f0, Clock::now())); });
        Clock::time_point t0 = Clock::now();
        runEditor("s_art", [&] { small.push_back(ms(t0, Clock::now())); });
        t0 = Clock::now();
        runEditor("s_big", [&] {
            open.push_back(ms(t0, Clock::now()));
            rdd::workspace().area(16).goTo(static_cast<uint32_t>(rows / 2));
            const auto t = Clock::now();
            admin::FESatzEinfg(false);
            insert.push_back(ms(t, Clock::now()));
            auto ps = gra::presSpaceOf(vars::get("oPS"));
            if (!ps) return;
            for (int i = 0; i < 5; ++i) {
                const auto d = Clock::now();
                admin::Zeichnen(*ps, 16, 1, 499);
                draw.push_back(ms(d, Clock::now()));
            }
        });
    }
    std::printf("mask table of %d rows, %d rounds (ms)                    best   median\n", rows, rounds);
    line("opening the editor until it waits for input:", open);
    line("  comparison: order file and copy alone:", copy);
    line("  comparison: opening on the shipped mask s_art:", small);
    line("one row insertion (FESatzEinfg):", insert);
    line("one full layout drawing (Zeichnen):", draw);
    line("opening the form directory until it waits for input:", forms);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}

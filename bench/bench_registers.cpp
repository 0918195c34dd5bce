// Register screens benchmark: a working directory made from install/default and enlarged to
// 20,000 articles, 10,000 appointments and 99 series lines; the program runs with a scripted
// user on the offscreen platform. Reported in milliseconds: the article description search
// (Enter in "Bezeichn.:" until the list shows), the article number search, the appointment
// date search, and opening and closing the series editor (copy, write-back).
//
//   bench_registers [directory] [articles] [appointments] [rounds]
//   defaults: bench_registers_data 20000 10000 5
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "bench_util.h"
#include "platform/base/dates.h"
#include "platform/base/settings.h"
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

// Articles A00001.. with descriptions made of a few words (one word in 1 of 500 is "Eiche").
void enlargeArticles(int n) {
    static const char* words[] = {"Sarg", "Urne", "Kranz", "Gesteck", "Decke", "Kissen", "Anzeige", "Karte"};
    rdd::WorkArea& a = openAlone("art");
    const int nr = a.fieldPos("ART_LEI"), bez = a.fieldPos("BEZ"), eu = a.fieldPos("VK_PREISEU");
    for (int i = static_cast<int>(a.lastRec()); i < n; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "A%05d", i);
        std::string text = std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " Nr. " + std::to_string(i);
        if (i % 500 == 0) text += " Eiche";
        a.append();
        a.fieldPut(nr, Value(std::string(key)));
        a.fieldPut(bez, Value(text));
        a.fieldPut(eu, Value::num(10 + i % 900, 10, 2));
    }
    a.close();
}

// Appointments over three years from 2026 on.
void enlargeAppointments(int n) {
    rdd::WorkArea& a = openAlone("term");
    const int datum = a.fieldPos("DATUM"), tx = a.fieldPos("TX");
    const DayNum first = makeDate(2026, 1, 1);
    for (int i = static_cast<int>(a.lastRec()); i < n; ++i) {
        a.append();
        a.fieldPut(datum, Value::date(first + i % 1095));
        a.fieldPut(tx, Value(std::to_string(8 + i % 10) + ":00 Termin " + std::to_string(i)));
    }
    a.close();
}

void enlargeSeries(int n) {
    rdd::WorkArea& a = openAlone("serie");
    std::vector<double> taken;
    for (a.goTop(); !a.eof(); a.skip(1)) taken.push_back(a.fieldGet(a.fieldPos("ZEILE")).n());
    for (int z = 1; static_cast<int>(a.lastRec()) < n && z <= 99; ++z) {
        if (std::find(taken.begin(), taken.end(), z) != taken.end()) continue;
        a.append();
        a.fieldPut(a.fieldPos("ZEILE"), Value::num(z, 2, 0));
        a.fieldPut(a.fieldPos("ART"), Value("1010"));
        a.fieldPut(a.fieldPos("B1"), Value("Zeile " + std::to_string(z)));
    }
    a.close();
}

xbp::XbpPtr quick(int i) { return xbp::partOf(vars::get(i == 0 ? "oSle0" : "oSle")); }

struct Timer {
    std::vector<double> runs;
    Clock::time_point t;
    void start(xbp::ScriptedUser& s) {
        s.check([this] { t = Clock::now(); });
    }
    void stop(xbp::ScriptedUser& s, std::function<bool()> ok = {}) {
        s.check([this, ok] {
            runs.push_back(ms(t, Clock::now()));
            if (ok && !ok()) std::printf("unexpected state after a timed step\n");
        });
    }
    double median() const { return bench::median(runs); }
    double worst() { return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()); }
};

std::string topTitle() {
    auto d = std::dynamic_pointer_cast<xbp::XbpDialog>(xbp::modalTop());
    return d && d->title.isChar() ? d->title.str() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "bench_registers_data";
    const int articles = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int appointments = argc > 3 ? std::atoi(argv[3]) : 10000;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    if (!makeWorkDir(dir)) return 1;
    zev::registerEverything();
    setErrorHandler(nullptr);
    setDateFormat("dd.mm.yyyy");
    setCentury(true);
    xbp::setDesktopSize({800, 600});
    enlargeArticles(articles);
    enlargeAppointments(appointments);
    enlargeSeries(99);
    rdd::workspace().closeAll();
    std::printf("data: %d articles, %d appointments, 99 series lines\n", articles, appointments);

    std::printf("load average at start: %s\n", loadAverage().c_str());
    Timer text, number, date, seriesOpen, seriesClose, appointmentsOpen;
    xbp::ScriptedUser s;
    auto press = [&s](const std::string& caption) { bench::press(s, caption); };
    auto searchShown = [] { return topTitle() == "Artikel suchen" || topTitle() == "Termine suchen"; };
    Timer articlesOpen;
    articlesOpen.start(s);
    press("Artikel");
    articlesOpen.stop(s);
    for (int r = 0; r < rounds; ++r) {
        s.check([] { xbp::SetAppFocus(quick(0)); });
        s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type("Eiche");
        text.start(s);
        s.key(13);
        text.stop(s, searchShown);
        s.key(27);
        s.check([] { xbp::SetAppFocus(quick(1)); });
        s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type("A1" + std::to_string(r) + "5");
        number.start(s);
        s.key(13);
        number.stop(s, searchShown);
        s.key(27);
    }
    s.key(xbp::xbeK_F10);
    appointmentsOpen.start(s);
    press("Termine");
    appointmentsOpen.stop(s);
    for (int r = 0; r < rounds; ++r) {
        s.check([] { xbp::SetAppFocus(quick(1)); });
        s.key(xbp::xbeK_HOME).key(xbp::xbeK_CTRL_Y).type("1" + std::to_string(r) + "062027");
        date.start(s);
        s.key(13);
        date.stop(s, searchShown);
        s.key(27);
    }
    s.key(xbp::xbeK_F10);
    for (int r = 0; r < rounds; ++r) {
        seriesOpen.start(s);
        press("Serien");
        seriesOpen.stop(s, [] { return quick(0) != nullptr; });
        seriesClose.start(s);
        s.key(xbp::xbeK_F10);
        seriesClose.stop(s);
    }
    s.key(27).answer(6);
    runProgram(s);

    std::printf("article register open: %.1f ms\n", articlesOpen.median());
    std::printf("appointment register open: %.1f ms\n", appointmentsOpen.median());
    std::printf("article description search until the list shows: median %.1f ms, worst %.1f ms\n", text.median(),
                text.worst());
    std::printf("article number search: median %.1f ms, worst %.1f ms\n", number.median(), number.worst());
    std::printf("appointment date search: median %.1f ms, worst %.1f ms\n", date.median(), date.worst());
    std::printf("series editor open (99 lines): median %.1f ms, worst %.1f ms\n", seriesOpen.median(),
                seriesOpen.worst());
    std::printf("series editor close (write-back): median %.1f ms, worst %.1f ms\n", seriesClose.median(),
                seriesClose.worst());
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}

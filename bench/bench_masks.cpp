// Screen build benchmark: the time from opening a mask table to the window drawn (its first
// paint while exposed, as the user sees it; on a display with QT_QPA_PLATFORM=xcb), for two
// shipped masks (the case form of s_best over the default case table, the article form of
// s_art over the default article table) and a 120-row mask (areas, a browse with columns,
// group boxes, texts, push buttons, memo and entry fields, leave and edit rules) bound to a
// case table of a large installation's size (50,000 cases), beside a peer: a bare Qt window
// with the 120-row mask's widgets. The screen is built as the screens do it: dialog, mask,
// adoption, show. Between builds the deferred deletes are delivered as the program's event
// pump delivers them, so a build never meets the widgets of the builds before it; the
// resident memory after the first and the last build shows that. Each mask and the peer is
// built in several fresh processes, interleaved, so the first build in a process (the one
// the clerk meets first in a session) is a series of its own beside the later builds; each
// series is printed as best, median and worst with the load seen.
//
//   bench_masks [directory] [runs] [processes]   defaults: a temporary directory, 10 builds
//                                                in each of 7 processes per mask
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "editctl/editctl.h"
#include "masks/dialogff.h"
#include "masks/masks.h"
#include "masks/ovdialog.h"
#include "platform/base/settings.h"
#include "platform/gra/gra_api.h"
#include "platform/macro/macro.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/text_tables.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "start/currency_names.h"
#include "start/start_functions.h"

using namespace zev;
using bench::Clock;

namespace {

double msSince(Clock::time_point t) { return bench::ms(t, Clock::now()); }

constexpr int kCases = 50000;

const std::vector<rdd::DbfField> kCaseFields = {
    {"AUFTRNR", 'N', 6, 0},  {"NAME", 'C', 30, 0},     {"VORNAME", 'C', 30, 0},  {"STRASSE", 'C', 30, 0},
    {"PLZ_ORT", 'C', 30, 0}, {"GEB_DATUM", 'D', 8, 0}, {"GESTORBEN", 'D', 8, 0}, {"TODESURS", 'C', 30, 0},
    {"ANSP_NAME", 'C', 30, 0}, {"ANSP_STR", 'C', 30, 0}, {"ANSP_ORT", 'C', 30, 0}, {"NOTIZ", 'M', 10, 0},
    {"RECHSUM", 'N', 12, 2}, {"RECHSUMEU", 'N', 12, 2}, {"TOTAL", 'N', 12, 2},    {"TOTALEU", 'N', 12, 2}};

void putText(std::string& rec, const rdd::DbfField& f, const std::string& s) {
    std::string v = s.substr(0, f.len);
    v.resize(f.len, ' ');
    rec.replace(f.offset, f.len, v);
}

void makeCases() {
    auto st = rdd::DbfStructure::make(kCaseFields, "bbench.dbf");
    rdd::DbfFile::create("bbench.dbf", st);
    auto table = rdd::DbfFile::open("bbench.dbf", {false, false});
    const auto& f = table->structure().fields();
    for (int i = 1; i <= kCases; ++i) {
        std::string rec = table->structure().blankRecord();
        char num[16];
        std::snprintf(num, sizeof num, "%6d", i);
        putText(rec, f[0], num);
        putText(rec, f[1], "Name" + std::to_string(i % 997));
        putText(rec, f[2], "Vorname" + std::to_string(i % 89));
        putText(rec, f[5], "19400101");
        std::snprintf(num, sizeof num, "%12.2f", i * 1.5);
        putText(rec, f[12], num);
        table->appendRecord(rec.data(), false);
    }
    table->flush();
}

// One mask row in field order of the mask table.
struct Row {
    int pos;
    const char* type;
    std::string name;
    double len, dec;
    std::string text, zahlForm;
    double spaT, zeiT, brT, hoT, spaF, zeiF, brF, hoF;
};

std::vector<Row> maskRows() {
    std::vector<Row> rows;
    int pos = 0;
    auto add = [&](Row r) { r.pos = ++pos; rows.push_back(std::move(r)); };
    const char* entryFields[] = {"NAME", "VORNAME", "STRASSE", "PLZ_ORT", "GEB_DATUM", "GESTORBEN",
                                 "TODESURS", "ANSP_NAME", "ANSP_STR", "ANSP_ORT", "RECHSUM", "TOTAL"};
    for (int a = 0; a < 3; ++a) {
        add({0, "A", "", 0, 0, "", a == 0 ? "1005.02" : "", 0, 400.0 - a * 200, 790, 195, 0, 0, 0, 0});
        add({0, "G", "", 0, 0, "Gruppe", "", 5, 5, 380, 180, 0, 0, 0, 0});
        for (int t = 0; t < 3; ++t) add({0, "T", "", 0, 0, "Hinweis", "", 400, t + 1.0, 150, 20, 0, 0, 0, 0});
        for (int b = 0; b < 4; ++b)
            add({0, "P", "Knopf" + std::to_string(b), 0, 0, "nBench := 1", "", 560, b + 1.0, 90, 22, 0, 0, 0, 0});
        add({0, "M", "NOTIZ", 10, 0, "Notiz:", "", 400, 5, 60, 20, 470, 5, 200, 40});
        for (int e = 0; e < 24; ++e) {
            const double row = e % 12 + 1, col = e < 12 ? 0 : 190;
            const char* field = entryFields[e % 12];
            const char* type = e % 12 >= 10 ? "N" : (e % 12 == 4 || e % 12 == 5) ? "D" : "C";
            add({0, type, field, e % 12 >= 10 ? 10.0 : 0.0, 0, "Feld:", "", 5 + col, row, 60, 18, 70 + col,
                 row, 110, 18, });
        }
    }
    add({0, "B", "", 0, 0, "Liste", "", 5, 5, 380, 150, 0, 0, 0, 0});
    for (const char* c : {"AUFTRNR", "NAME", "VORNAME", "PLZ_ORT", "RECHSUM", "TOTAL"})
        add({0, "S", c, 60, 0, c, "", 0, 0, 0, 0, 0, 0, 0, 0});
    add({0, "k", "NAME", 0, 0, "nBench := 2", "", 0, 0, 0, 0, 0, 0, 0, 0});
    add({0, "k", "VORNAME", 0, 0, "nBench := 3", "", 0, 0, 0, 0, 0, 0, 0, 0});
    add({0, "e", "STRASSE", 0, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 0});
    add({0, "e", "PLZ_ORT", 0, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 0});
    while (rows.size() < 120) add({0, "T", "", 0, 0, "Fuss", "", 5, 0, 100, 18, 0, 0, 0, 0});
    return rows;
}

void makeMask() {
    const std::vector<rdd::DbfField> fields = {
        {"FIELD_POS", 'N', 3, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_NAME", 'C', 20, 0},
        {"FIELD_LEN", 'N', 3, 0}, {"FIELD_DEC", 'N', 3, 0},  {"TEXT", 'C', 120, 0},
        {"ZAHL_FORM", 'C', 20, 0}, {"TAB_STOP", 'L', 1, 0},  {"SPAT", 'N', 7, 2},
        {"ZEIT", 'N', 7, 2},      {"BRT", 'N', 7, 2},        {"HOT", 'N', 7, 2},
        {"SPAF", 'N', 7, 2},      {"ZEIF", 'N', 7, 2},       {"BRF", 'N', 7, 2},
        {"HOF", 'N', 7, 2}};
    rdd::DbfFile::create("s_bench.dbf", rdd::DbfStructure::make(fields, "s_bench.dbf"));
    rdd::Workspace& ws = rdd::workspace();
    ws.use(true, "s_bench", "mk", false);
    rdd::WorkArea& wa = ws.current();
    for (const Row& r : maskRows()) {
        wa.append();
        wa.gather({Value(r.pos), Value(r.type), Value(r.name), Value(r.len), Value(r.dec), Value(r.text),
                   Value(r.zahlForm), Value(true), Value(r.spaT), Value(r.zeiT), Value(r.brT), Value(r.hoT),
                   Value(r.spaF), Value(r.zeiF), Value(r.brF), Value(r.hoF)});
    }
    wa.close();
}

// A mask to build: its mask table and row range, and the table it edits in its area.
struct MaskCase {
    const char* label;
    const char* maskTable;
    int from, to;
    const char* table;
    int area;
};

const std::vector<MaskCase> kMasks = {
    {"s_best, case form (shipped)", "s_best", 0, 499, "best", 1},
    {"s_art, article form (shipped)", "s_art", 0, 299, "art", 6},
    {"120-row mask over 50,000 cases", "s_bench", 0, 299, "bbench", 2},
};

// The resident memory of this process in MB.
double residentMB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmRSS:")) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Counts the paint events of one window's widgets and tells when the window has been drawn:
// a paint pass that ran while the window was exposed. Qt paints a window's widgets in one
// pass, so once the events read in with that pass are handled, the window is drawn (and, on
// a display, flushed to it).
class WindowPaints : public QObject {
public:
    explicit WindowPaints(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~WindowPaints() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window_) {
            ++paints;
            drawn = drawn || (window_->windowHandle() && window_->windowHandle()->isExposed());
        }
        return false;
    }
    // Handles events until the window is drawn or `limitMs` passed; answers whether it was.
    bool waitDrawn(int limitMs) {
        const Clock::time_point t0 = Clock::now();
        QApplication::processEvents();
        while (!drawn && msSince(t0) < limitMs) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return drawn;
    }
    int paints = 0;
    bool drawn = false;

private:
    QWidget* window_;
};

// What the event pump does before it waits: deferred deletes first, then the queued events.
void deliverAsThePumpDoes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Every window built, to tell how many are still held by something after their teardown.
std::vector<std::weak_ptr<xbp::XbpPart>> builtWindows;

// One screen: dialog, mask, adoption, shown and drawn; answers the milliseconds to its first
// paint, negative when it was not drawn within 5 s. `rows` receives what was built.
double buildScreen(const MaskCase& m, std::string* rows) {
    const Clock::time_point t0 = Clock::now();
    auto dlg = xbp::XbpPart::make<masks::OVDialog>();
    dlg->init(Value(), Value(), xbp::pointValue({0, 0}), xbp::sizeValue({800, 600}), Value(), Value(false));
    dlg->create();
    dlg->drawingArea()->cargo = Value(ObjectPtr(dlg));
    auto mask = std::make_shared<masks::DialogFF>();
    const Value da(ObjectPtr(dlg->drawingArea()));
    const masks::MaskArgs args = masks::MaskArgs::from(
        Args{da, Value(ObjectPtr(dlg)), Value(), Value(), Value::array(), Value(), Value(25.0),
             Value(m.maskTable), Value(m.from), Value(m.to), Value(m.area)});
    mask->INIT(args);
    mask->BEArea = Value::array({da});
    mask->BENr = 1;
    mask->CREATE(args);
    for (const Value& c : mask->editControls.arr()->items) dlg->addEditControl(c);
    WindowPaints paints(dlg->widget()->window());
    dlg->show();
    const double ms = paints.waitDrawn(5000) ? msSince(t0) : -msSince(t0);
    if (rows) {
        char b[200];
        std::snprintf(b, sizeof b, "%d areas, %d browse, %d group boxes, %d texts, %d buttons, %d memos, "
                                   "%d entry fields",
                      mask->BENr - 1, mask->BFNr, mask->GBNr, mask->TZNr, mask->DKNr, mask->MZNr, mask->SZNr);
        *rows = b;
    }
    // torn down as a screen does it: the mask leaves its area's listeners, then mask and window
    rdd::workspace().area(m.area).notifier().remove(mask);
    mask->destroy();
    dlg->destroy();
    rdd::workspace().area(m.area).notifier().remove(dlg);
    deliverAsThePumpDoes();
    builtWindows.push_back(dlg);
    return ms;
}

// The peer: a bare Qt window with the widgets of the 120-row mask (three areas, each a group
// box, three texts, four push buttons, a memo with its label and 24 line edits with theirs;
// a table of 6 columns; footer texts), built, shown and drawn; answers the milliseconds.
double buildPeer() {
    const Clock::time_point t0 = Clock::now();
    auto* w = new QWidget;
    w->resize(800, 600);
    for (int a = 0; a < 3; ++a) {
        auto* area = new QWidget(w);
        area->setGeometry(0, a * 200, 790, 195);
        new QGroupBox("Gruppe", area);
        for (int t = 0; t < 3; ++t) (new QLabel("Hinweis", area))->move(400, t * 22);
        for (int b = 0; b < 4; ++b) (new QPushButton("Knopf", area))->setGeometry(560, b * 24, 90, 22);
        (new QLabel("Notiz:", area))->move(400, 100);
        (new QPlainTextEdit(area))->setGeometry(470, 100, 200, 40);
        for (int e = 0; e < 24; ++e) {
            const int col = e < 12 ? 0 : 190, row = (e % 12) * 15;
            (new QLabel("Feld:", area))->move(5 + col, row);
            (new QLineEdit(QString("Wert %1").arg(e), area))->setGeometry(70 + col, row, 110, 15);
        }
    }
    auto* table = new QTableWidget(20, 6, w);
    table->setGeometry(5, 420, 380, 150);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 6; ++c) table->setItem(r, c, new QTableWidgetItem(QString::number(r * 6 + c)));
    for (int f = 0; f < 9; ++f) (new QLabel("Fuss", w))->move(400 + f * 40, 580);
    WindowPaints paints(w);
    w->show();
    const double ms = paints.waitDrawn(5000) ? msSince(t0) : -msSince(t0);
    delete w;
    deliverAsThePumpDoes();
    return ms;
}

// The child process: builds one mask (or the peer, which = -1) `runs` times in a process that
// has built nothing yet; writes the milliseconds of each build, the first first, as one line
// to `out`. `verbose`: prints what was built and the memory.
int buildInFreshProcess(const std::string& dir, int which, int runs, const std::string& out, bool verbose) {
    if (::chdir(dir.c_str()) != 0) return 1;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    xbp::ensureApp();
    std::vector<double> all;
    if (which < 0) {
        for (int i = 0; i < runs; ++i) all.push_back(buildPeer());
    } else {
        rdd::installTableEngine();
        macro::registerStandardFunctions();
        gra::registerGraFunctions();
        editctl::registerEditControls();
        start::registerFunctions();
        masks::registerMasks();
        xbp::setDesktopSize({800, 600});
        vars::declarePublic("nBench", Value(0));
        // the shipped masks name amount fields through the currency variables, as after start-up
        for (const start::CurrencyPair& p : start::currencyPairs()) {
            vars::declarePublic(p.plain, Value());
            vars::declarePublic(p.twin, Value());
        }
        start::bindCurrencyFieldNames("EUR");
        const MaskCase& m = kMasks.at(which);
        rdd::Workspace& ws = rdd::workspace();
        ws.select(m.area);
        ws.use(false, m.table, m.table, false);
        ws.current().goTop();
        const double rss0 = residentMB();
        std::string rows;
        all.push_back(buildScreen(m, &rows));
        const double rssFirst = residentMB();
        const auto widgetsFirst = QApplication::allWidgets().size();
        for (int i = 1; i < runs; ++i) all.push_back(buildScreen(m, nullptr));
        if (verbose) {
            const auto held = std::count_if(builtWindows.begin(), builtWindows.end(),
                                            [](const auto& w) { return !w.expired(); });
            std::printf("%s (%u records in %s): %s\n", m.label, ws.current().lastRec(), m.table, rows.c_str());
            std::printf("  resident memory: %.1f MB before, %.1f MB after the first build, %.1f MB after the last; "
                        "widgets alive after the first build %lld, after the last %lld; windows torn down but still "
                        "held in memory: %lld of %zu\n",
                        rss0, rssFirst, residentMB(), static_cast<long long>(widgetsFirst),
                        static_cast<long long>(QApplication::allWidgets().size()), static_cast<long long>(held),
                        builtWindows.size());
            std::fflush(stdout);
        }
        ws.closeAll();
    }
    std::ofstream f(out, std::ios::app);
    for (double t : all) f << t << " ";
    f << "\n";
    return 0;
}

int runChild(const std::string& dir, int which, int runs, const std::string& out, bool verbose) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> args = {self, "--child", dir, std::to_string(which), std::to_string(runs), out,
                                     verbose ? "1" : "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first and the later builds of one mask over all its processes.
struct Builds {
    bench::Series first, later;
    int notDrawn = 0;
    void read(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            double t;
            for (bool isFirst = true; l >> t; isFirst = false) {
                if (t < 0) ++notDrawn;
                else (isFirst ? first : later).add(t);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == "--child")
        return buildInFreshProcess(argv[2], std::atoi(argv[3]), std::max(1, std::atoi(argv[4])), argv[5],
                                   argv[6] == std::string("1"));
    std::string dir = argc > 1 ? argv[1] : std::string();
    const bool scratch = dir.empty();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int processes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    if (dir.empty()) {
        char tmpl[] = "/tmp/zev_bench_masks_XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    dir = std::filesystem::absolute(dir);
    ::mkdir(dir.c_str(), 0755);
    std::printf("load average at start: %s\n", bench::loadAverage().c_str());

    const Clock::time_point g = Clock::now();
    rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir);
    if (::chdir(dir.c_str()) != 0) return 1;
    rdd::installTableEngine();
    macro::registerStandardFunctions();
    makeCases();
    makeMask();
    rdd::Workspace& ws = rdd::workspace();
    ws.select(1);
    ws.use(false, "bbench", "bbench", false);
    ws.current().createIndex("xbbench", "str(auftrnr,6,0)");
    ws.closeAll();
    std::printf("data: the default tables, %d cases and a 120-row mask made in %.0f ms (%s)\n", kCases, msSince(g),
                dir.c_str());
    std::fflush(stdout);

    // The masks and the peer, each in `processes` fresh processes, interleaved round by round.
    int failed = 0;
    bench::LoadSeen load;
    auto timesOf = [&dir](int which) { return dir + "/times-" + std::to_string(which + 1); };
    for (int which = -1; which < static_cast<int>(kMasks.size()); ++which) std::filesystem::remove(timesOf(which));
    for (int round = 0; round < processes; ++round)
        for (int which = -1; which < static_cast<int>(kMasks.size()); ++which) {
            load.note();
            if (runChild(dir, which, runs, timesOf(which), round == 0) != 0) ++failed;
        }
    load.note();
    std::printf("measured: from the dialog made to its window drawn (the first paint while it is exposed) on the "
                "platform %s; %d fresh processes for each, %d builds in each, interleaved; %s\n",
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", processes, runs,
                load.text().c_str());
    Builds peer;
    peer.read(timesOf(-1));
    for (int which = -1; which < static_cast<int>(kMasks.size()); ++which) {
        Builds b;
        b.read(timesOf(which));
        std::printf("%s\n", which < 0 ? "peer: a bare Qt window with the 120-row mask's widgets" : kMasks[which].label);
        std::printf("  first build in a process, ms: %s%s\n", b.first.text("%.1f").c_str(),
                    which < 0 ? "" : " (aim <= 60 at the median)");
        std::printf("  later builds, ms:             %s%s\n", b.later.text("%.1f").c_str(),
                    which < 0 ? "" : " (aim <= 25)");
        if (which == 2)
            std::printf("  ratio to the peer: first %s; later %s\n", bench::ratios(b.first, peer.first).c_str(),
                        bench::ratios(b.later, peer.later).c_str());
        if (b.notDrawn) std::printf("  %d builds were not drawn within 5 s\n", b.notDrawn);
    }
    std::error_code ec;
    if (scratch) std::filesystem::remove_all(dir, ec);
    return failed ? 1 : 0;
}

// Screen build benchmark: the time from opening a mask table to the shown window, for a
// 120-row mask (areas, a browse with columns, group boxes, texts, push buttons, memo and entry
// fields, leave and edit rules) bound to a case table of a large installation's size (50,000
// cases). The screen is built as the screens do it: dialog, mask, adoption, show.
//
//   bench_masks [directory] [runs]   default: a temporary directory, 10 runs
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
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
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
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
    auto st = rdd::DbfStructure::make(kCaseFields, "best.dbf");
    rdd::DbfFile::create("best.dbf", st);
    auto table = rdd::DbfFile::open("best.dbf", {false, false});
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

// One screen: dialog, mask, adoption, shown; answers the milliseconds.
double buildScreen(bool report) {
    const Clock::time_point t0 = Clock::now();
    auto dlg = xbp::XbpPart::make<masks::OVDialog>();
    dlg->init(Value(), Value(), xbp::pointValue({0, 0}), xbp::sizeValue({800, 600}), Value(), Value(false));
    dlg->create();
    dlg->drawingArea()->cargo = Value(ObjectPtr(dlg));
    auto mask = std::make_shared<masks::DialogFF>();
    const Value da(ObjectPtr(dlg->drawingArea()));
    const masks::MaskArgs args = masks::MaskArgs::from(
        Args{da, Value(ObjectPtr(dlg)), Value(), Value(), Value::array(), Value(), Value(25.0),
             Value("s_bench"), Value(0), Value(299), Value(1)});
    mask->INIT(args);
    mask->BEArea = Value::array({da});
    mask->BENr = 1;
    mask->CREATE(args);
    for (const Value& c : mask->editControls.arr()->items) dlg->addEditControl(c);
    dlg->show();
    QApplication::processEvents();  // laid out and painted
    const double ms = msSince(t0);
    if (report)
        std::printf("built: %d areas, %d browse, %d group boxes, %d texts, %d buttons, %d memos, "
                    "%d entry fields\n",
                    mask->BENr - 1, mask->BFNr, mask->GBNr, mask->TZNr, mask->DKNr, mask->MZNr, mask->SZNr);
    mask->destroy();
    dlg->destroy();
    QApplication::processEvents();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : std::string();
    const bool scratch = dir.empty();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (dir.empty()) {
        char tmpl[] = "/tmp/zev_bench_masks_XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ::mkdir(dir.c_str(), 0755);
    if (::chdir(dir.c_str()) != 0) return 1;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    xbp::ensureApp();
    rdd::installTableEngine();
    macro::registerStandardFunctions();
    gra::registerGraFunctions();
    editctl::registerEditControls();
    start::registerFunctions();
    masks::registerMasks();
    xbp::setDesktopSize({800, 600});
    vars::declarePublic("nBench", Value(0));

    const Clock::time_point g = Clock::now();
    makeCases();
    makeMask();
    rdd::Workspace& ws = rdd::workspace();
    ws.select(1);
    ws.use(false, "best", "best", false);
    ws.current().createIndex("xauftrnr", "str(auftrnr,6,0)");
    ws.current().goTop();
    std::printf("data: %d cases and a 120-row mask made in %.0f ms (%s)\n", kCases, msSince(g), dir.c_str());

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(buildScreen(i == 0));
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("120-row mask, mask table opened to window shown: first %.1f ms, median %.1f ms, "
                "best %.1f ms (%d runs)\n",
                first, times[times.size() / 2], times.front(), runs);
    ws.closeAll();
    std::error_code ec;
    if (scratch) std::filesystem::remove_all(dir, ec);
    return 0;
}

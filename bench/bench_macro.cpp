// Times the run-time expression engine on an index-key expression: compiling the text, and
// evaluating it on a real work area of the invoice-line table at a large installation's size
// (1,000,000 lines with auftrnr N(6,0), kennz C(1), zeile C(2) among their fields), through
// the table engine's field access as an index build or a filter does, beside the same key
// written by hand in C++ on the same field access (the floor for the evaluator). Every
// figure is the best of three in this run.
//
//   bench_macro [directory] [lines]   defaults: bench_macro_data 1000000
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench_util.h"
#include "platform/base/numbers.h"
#include "platform/macro/expr.h"
#include "platform/macro/macro.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/workspace.h"

using namespace zev;
using namespace zev::bench;

namespace {

// The invoice-line table: rising order numbers, a few lines each.
void generate(uint32_t lines) {
    std::vector<rdd::DbfField> fields = {{"AUFTRNR", 'N', 6, 0},  {"RN", 'C', 1, 0},       {"KENNZ", 'C', 1, 0},
                                         {"ZEILE", 'C', 2, 0},    {"ZUGR_Z_ST", 'C', 6, 0}, {"MWST_SCHL", 'C', 1, 0},
                                         {"BEZEICH", 'C', 40, 0}, {"BEZEICH2", 'C', 45, 0}, {"BETRAG", 'N', 10, 2},
                                         {"BETRAGEU", 'N', 10, 2}};
    rdd::DbfStructure s = rdd::DbfStructure::make(fields, "auftr.dbf");
    rdd::DbfFile::create("auftr.dbf", s);
    auto t = rdd::DbfFile::open("auftr.dbf", {});
    std::mt19937 rng(7);
    std::string rec = s.blankRecord();
    for (uint32_t r = 1; r <= lines; ++r) {
        char b[128];
        // Drawn last field first, as the data of earlier runs were.
        const double amountEu = (rng() % 100000) / 100.0, amount = (rng() % 100000) / 100.0;
        const unsigned vat = 1 + unsigned(rng() % 2), zeile = 1 + unsigned(rng() % 40);
        const unsigned kennz = 1 + unsigned(rng() % 2), rn = 1 + unsigned(rng() % 2);
        std::snprintf(b, sizeof b, " %6u%u%u%-2u%-6s%u%-40s%-45s%10.2f%10.2f", 1 + r / 20, rn, kennz, zeile, "", vat,
                      "Sarg Eiche", "", amount, amountEu);
        rec.assign(b, s.recordLen());
        t->appendRecord(rec.data(), false);
    }
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string dir = argc > 1 ? argv[1] : "bench_macro_data";
    const uint32_t lines = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1000000;
    const std::string key = "str(auftrnr,6,0)+kennz+zeile";
    const int compiles = 100000;
    const int evaluations = 1000000;

    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (::chdir(dir.c_str()) != 0) return 1;
    rdd::installTableEngine();
    macro::registerStandardFunctions();
    std::printf("load average at start: %s\n", loadAverage().c_str());
    generate(lines);
    rdd::workspace().select(1);
    rdd::workspace().use(false, "auftr");
    rdd::WorkArea& a = rdd::workspace().current();

    double compileSeconds = 1e9, sameSeconds = 1e9, passSeconds = 1e9, handSeconds = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < compiles; ++i) macro::parse(key);
        compileSeconds = std::min(compileSeconds, secondsSince(t0));
    }
    macro::ExprPtr e = macro::compile(key);
    size_t total = 0;
    a.goTo(lines / 2);
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < evaluations; ++i) total += macro::eval(e).str().size();
        sameSeconds = std::min(sameSeconds, secondsSince(t0));
    }
    // The same key by hand: the three fields through the engine, Str() and the joins in C++.
    const int auftrnr = a.fieldPos("AUFTRNR"), kennz = a.fieldPos("KENNZ"), zeile = a.fieldPos("ZEILE");
    size_t handTotal = 0;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < evaluations; ++i) {
            std::string k = strN(a.fieldGet(auftrnr).n(), 6, 0);
            k += a.fieldGet(kennz).str();
            k += a.fieldGet(zeile).str();
            handTotal += k.size();
        }
        handSeconds = std::min(handSeconds, secondsSince(t0));
    }
    uint32_t passed = 0;
    for (int run = 0; run < 3; ++run) {
        passed = 0;
        auto t0 = Clock::now();
        for (a.goTop(); !a.eof(); a.skip(1), ++passed) total += macro::eval(e).str().size();
        passSeconds = std::min(passSeconds, secondsSince(t0));
    }
    a.goTo(lines / 2);
    std::printf("expression:      %s -> \"%s\" (record %u of %u)\n", key.c_str(), macro::eval(e).str().c_str(),
                lines / 2, lines);
    std::printf("compile:         %.2f us per compile (%d compiles, no cache)\n", compileSeconds / compiles * 1e6,
                compiles);
    std::printf("evaluate:        %.0f evaluations per second on one record (%.0f ns each)\n",
                evaluations / sameSeconds, sameSeconds / evaluations * 1e9);
    std::printf("by hand in C++:  %.0f keys per second on one record (%.0f ns each); evaluator %.1fx that time\n",
                evaluations / handSeconds, handSeconds / evaluations * 1e9, sameSeconds / handSeconds);
    std::printf("skip + evaluate: %.0f records per second over all %u records\n", passed / passSeconds, passed);
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    std::printf("(checksum %zu)\n", total);
    rdd::workspace().closeAll();
    return total == (3 * size_t(evaluations) + 3 * size_t(passed)) * 9 && handTotal == 3 * size_t(evaluations) * 9 ? 0 : 1;
}

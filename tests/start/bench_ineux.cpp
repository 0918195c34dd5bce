// Benchmark of the start-up maintenance (DecPublic and INEUx) on a directory of large main
// tables (as bench_rdd generates them), against copying the same files.
//
//   bench_start_ineux <directory>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "start/main_tables.h"
#include "start/start_functions.h"
#include "start/startup.h"

using namespace zev;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void makeSettingsRecord() {
    if (fs::exists("mwstdat.dbf")) return;
    auto f = [](const char* n, const char* t, int len, int dec) {
        return Value::array({Value(n), Value(t), Value(len), Value(dec)});
    };
    Functions::call("DbCreate",
                    {Value("mwstdat"),
                     Value::array({f("SCHL_VOLL", "N", 5, 2), f("SCHL_HALB", "N", 5, 2),
                                   f("FAKTOR", "N", 10, 5), f("DMEU", "C", 1, 0),
                                   f("LOC_OR_NET", "C", 1, 0), f("SYSTEM", "C", 10, 0),
                                   f("F08", "C", 5, 0), f("F09", "C", 5, 0), f("F10", "C", 10, 0),
                                   f("F11", "C", 10, 0), f("ALT_OR_NEU", "C", 1, 0),
                                   f("PUBAUF", "C", 6, 0)})});
    rdd::Workspace& ws = rdd::workspace();
    ws.use(false, "mwstdat", {}, false);
    ws.current().append();
    const char* values[] = {"E", "L", "1", "11111", "11111", "LPTA", "HP", "n", "     1"};
    ws.current().fieldPut(1, Value(19));
    ws.current().fieldPut(2, Value(7));
    ws.current().fieldPut(3, Value(1.95583));
    for (int i = 0; i < 9; ++i) ws.current().fieldPut(4 + i, Value(values[i]));
    ws.current().close();
}

double copyTables() {
    fs::create_directories("copy_ineux");
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        for (const start::MainTable& t : start::mainTables())
            for (const char* ext : {".dbf", ".dbt"})
                if (fs::exists(t.name + ext))
                    fs::copy_file(t.name + ext, "copy_ineux/" + t.name + ext,
                                  fs::copy_options::overwrite_existing);
        best = std::min(best, since(t0));
    }
    fs::remove_all("copy_ineux");
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: bench_start_ineux <directory of main tables>\n");
        return 2;
    }
    start::startTableEngine();
    start::registerFunctions();
    makeSettingsRecord();
    double copyTime = copyTables();
    ::sync();
    auto t0 = Clock::now();
    DecPublic();
    INEUx();
    double maintTime = since(t0);
    start::closeAllTables();
    std::printf("start-up maintenance (DecPublic, INEUx): %.2f s\n", maintTime);
    std::printf("copy of the same table files:            %.2f s   ratio %.2f\n", copyTime,
                maintTime / copyTime);
    return 0;
}

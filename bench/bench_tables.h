// What the benchmarks of the table engine share: their working directory with the engine
// installed, and the tables of an order's lines that bench_journal and bench_network save
// into (20,000 lines of 2,000 orders with two indexes and a memo, and the orders with their
// totals). Only the engine's calls that every version has are used, so a benchmark built at
// an older commit (bench/compare_builds.sh) makes the same tables.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/macro/macro.h"
#include "platform/rdd/dbf_file.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/workspace.h"

namespace zev::bench {

// Goes into `dir` (made if need be; empty: a new directory /tmp/<prefix>_XXXXXX) and installs
// the table engine with the standard functions its index keys use. Returns the directory, or
// an empty text when it cannot be entered.
inline std::string enterBenchDirectory(std::string dir, const std::string& prefix) {
    namespace fs = std::filesystem;
    if (dir.empty()) {
        std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
        if (!::mkdtemp(tmpl.data())) return {};
        dir = tmpl;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (::chdir(dir.c_str()) != 0) return {};
    rdd::installTableEngine();
    macro::registerStandardFunctions();
    return dir;
}

constexpr uint32_t kLines = 20000;
constexpr uint32_t kOrders = 2000;

// lines.dbf (AUFTRNR, ZEILE, TEXT, BETRAG, NOTIZ memo; indexes linesn on order and line,
// linest on the text) and orders.dbf (AUFTRNR, SUMME; index ordersn), made in the working
// directory with the same contents every time.
inline void makeOrderTables() {
    using namespace zev::rdd;
    DbfFile::create("lines.dbf", DbfStructure::make({{"AUFTRNR", 'N', 6, 0},
                                                     {"ZEILE", 'N', 3, 0},
                                                     {"TEXT", 'C', 40, 0},
                                                     {"BETRAG", 'N', 10, 2},
                                                     {"NOTIZ", 'M', 10, 0}},
                                                    "lines.dbf"));
    Workspace& ws = workspace();
    ws.use(true, "lines", "", false);
    WorkArea& a = ws.current();
    std::mt19937 rng(7);
    for (uint32_t i = 0; i < kLines; ++i) {
        a.append();
        a.gather({Value(double(1 + i / 10)), Value(double(i % 10)), Value("Text " + std::to_string(rng() % 100000)),
                  Value((rng() % 100000) / 100.0), Value()});
    }
    a.createIndex("linesn", "Str(AUFTRNR,6,0)+Str(ZEILE,3,0)");
    a.createIndex("linest", "TEXT");
    a.close();
    DbfFile::create("orders.dbf",
                    DbfStructure::make({{"AUFTRNR", 'N', 6, 0}, {"SUMME", 'N', 12, 2}}, "orders.dbf"));
    ws.use(true, "orders", "", false);
    for (uint32_t i = 0; i < kOrders; ++i) {
        ws.current().append();
        ws.current().gather({Value(double(1 + i)), Value(0.0)});
    }
    ws.current().createIndex("ordersn", "AUFTRNR");
    ws.current().close();
}

// The lines in work area 1 with both indexes (in the order of the first, linesn), the orders in area 2 with
// theirs; area 1 is selected. Shared (network mode) or exclusive (local mode).
inline void openOrderTables(bool shared) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(1);
    ws.use(false, "lines", "", shared);
    ws.current().orderListAdd("linesn");
    ws.current().orderListAdd("linest");
    ws.select(2);
    ws.use(false, "orders", "", shared);
    ws.current().orderListAdd("ordersn");
    ws.select(1);
}

// An invoice save of `order` (1 .. kLines / 10) into the tables of openOrderTables, as the
// invoice editor saves under a journal: its ten lines locked and rewritten, two lines
// appended with their index entries and a memo, its order's total set; then unlocked.
inline void saveInvoice(uint32_t order, std::mt19937& rng) {
    rdd::Workspace& ws = rdd::workspace();
    rdd::WorkArea& lines = ws.area(1);
    rdd::WorkArea& orders = ws.area(2);
    {
        rdd::Transaction t("Rechnung");
        for (uint32_t z = 0; z < 10; ++z) {
            const uint32_t r = (order - 1) * 10 + z + 1;
            lines.goTo(r);
            lines.lockRecord(r);
            lines.gather({Value(), Value(), Value("Zeile " + std::to_string(rng() % 100000)), Value(2.5)});
        }
        for (int i = 0; i < 2; ++i) {
            lines.append(false);
            lines.gather({Value(double(order)), Value(double(10 + i)), Value("Neu " + std::to_string(rng() % 100000)),
                          Value(1.5), Value(i == 0 ? std::string(300, 'n') : std::string())});
        }
        const uint32_t o = 1 + order % kOrders;
        orders.goTo(o);
        orders.lockRecord(o);
        orders.gather({Value(), Value(double(rng() % 100000))});
        t.commit();
    }
    lines.unlock();
    orders.unlock();
}

// The order number as the first index keys it.
inline std::string orderKey(uint32_t order) {
    char b[16];
    std::snprintf(b, sizeof b, "%6u", order);
    return b;
}

// A browse of `rows` lines in the order of the first index from `order` on, as a browse
// window shows them: a seek, then row by row, four fields of each read. Answers a sum of
// what it read, so that no read is left out.
inline double browseLines(uint32_t order, int rows) {
    rdd::WorkArea& lines = rdd::workspace().area(1);
    lines.seek(Value(orderKey(order)), true);
    double sum = 0;
    for (int i = 0; i < rows && !lines.eof(); ++i) {
        sum += lines.fieldGet(1).n() + lines.fieldGet(2).n() + lines.fieldGet(4).n();
        sum += double(lines.fieldGet(3).str().size());
        lines.skip(1);
    }
    return sum;
}

}  // namespace zev::bench

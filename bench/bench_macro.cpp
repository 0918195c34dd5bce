// Times the run-time expression engine on an index-key expression: compiling the text, and
// evaluating it on a real work area of the invoice-line table at a large installation's size
// (1,000,000 lines with auftrnr N(6,0), kennz C(1), zeile C(2) among their fields), through
// the table engine's field access as an index build or a filter does. Beside it the floor:
// the same key taken straight from the record bytes in plain C++ (the stored digits of the
// order number are its str(,6,0) form), on one record and moving over all records (the file
// read in large blocks). The table is opened exclusively and shared in turn, each reported.
// Every figure is the best of three in this run.
//
//   bench_macro [directory] [lines]   defaults: bench_macro_data 1000000
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <cstring>
#include <string>
#include <vector>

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

// The key of one record from its bytes: order number (after the deletion flag), kennz, zeile.
struct KeyLayout {
    int auftrnr, kennz, zeile;
};
inline void keyFromBytes(const char* rec, const KeyLayout& k, char* out) {
    std::memcpy(out, rec + k.auftrnr, 6);
    out[6] = rec[k.kennz];
    std::memcpy(out + 7, rec + k.zeile, 2);
}

struct FileShape {
    uint32_t count = 0, headLen = 0, recLen = 0;
};
FileShape shapeOf(int fd) {
    unsigned char h[12];
    FileShape f;
    if (::pread(fd, h, 12, 0) != 12) return f;
    f.count = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
    f.headLen = h[8] | h[9] << 8;
    f.recLen = h[10] | h[11] << 8;
    return f;
}

// The floor moving over all records: the file read in 64 KB blocks, each record's key built.
double floorOverAll(const KeyLayout& k, size_t& keys, size_t& sum) {
    const int fd = ::open("auftr.dbf", O_RDONLY);
    const FileShape f = shapeOf(fd);
    const auto t0 = Clock::now();
    const size_t perBlock = std::max<size_t>(1, 65536 / f.recLen);
    std::vector<char> buf(perBlock * f.recLen);
    char key[9];
    keys = 0;
    for (uint32_t r = 0; r < f.count; r += perBlock) {
        const size_t n = std::min<size_t>(perBlock, f.count - r);
        if (::pread(fd, buf.data(), n * f.recLen, f.headLen + uint64_t(r) * f.recLen) != ssize_t(n * f.recLen)) break;
        for (size_t i = 0; i < n; ++i) {
            keyFromBytes(buf.data() + i * f.recLen, k, key);
            const std::string keyText(key, 9);
            asm volatile("" : : "r"(keyText.data()) : "memory");
            sum += static_cast<unsigned char>(keyText[5]) + static_cast<unsigned char>(keyText[8]);
            ++keys;
        }
    }
    const double t = secondsSince(t0);
    ::close(fd);
    return t;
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

    const KeyLayout layout{1, 8, 9};  // AUFTRNR 1-6, RN 7, KENNZ 8, ZEILE 9-10
    double compileSeconds = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < compiles; ++i) macro::parse(key);
        compileSeconds = std::min(compileSeconds, secondsSince(t0));
    }
    macro::ExprPtr e = macro::compile(key);
    std::printf("expression:      %s (%u records)\n", key.c_str(), lines);
    std::printf("compile:         %.2f us per compile (%d compiles, no cache)\n", compileSeconds / compiles * 1e6,
                compiles);

    // The floor on one record: the record's bytes read once, the key built from them.
    const int fd = ::open("auftr.dbf", O_RDONLY);
    const FileShape shape = shapeOf(fd);
    std::vector<char> one(shape.recLen);
    if (::pread(fd, one.data(), shape.recLen, shape.headLen + uint64_t(lines / 2 - 1) * shape.recLen) !=
        ssize_t(shape.recLen))
        return 1;
    ::close(fd);
    double floorOneSeconds = 1e9;
    size_t floorSum = 0;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        char k[9];
        for (int i = 0; i < evaluations; ++i) {
            keyFromBytes(one.data(), layout, k);
            std::string keyText(k, 9);  // a text as the evaluator answers
            asm volatile("" : : "r"(keyText.data()) : "memory");  // built every time
            floorSum += static_cast<unsigned char>(keyText[i % 9]);
        }
        floorOneSeconds = std::min(floorOneSeconds, secondsSince(t0));
    }
    double floorAllSeconds = 1e9;
    size_t floorKeys = 0;
    for (int run = 0; run < 3; ++run) floorAllSeconds = std::min(floorAllSeconds, floorOverAll(layout, floorKeys, floorSum));
    std::printf("floor from the record bytes: %.1f ns per key on one record; %.1f ns per record over all %zu records\n",
                floorOneSeconds / evaluations * 1e9, floorAllSeconds / std::max<size_t>(1, floorKeys) * 1e9,
                floorKeys);

    size_t total = 0, expected = 0;
    bool keysAgree = true;
    for (const bool shared : {false, true}) {
        rdd::workspace().use(false, "auftr", "auftr", shared);
        rdd::WorkArea& a = rdd::workspace().current();
        // the floor builds the evaluator's key: checked on a sample of records
        for (uint32_t r = 1; r <= lines; r += 997) {
            a.goTo(r);
            std::vector<char> rec(shape.recLen);
            const int f = ::open("auftr.dbf", O_RDONLY);
            keysAgree &= ::pread(f, rec.data(), shape.recLen, shape.headLen + uint64_t(r - 1) * shape.recLen) ==
                         ssize_t(shape.recLen);
            ::close(f);
            char k[9];
            keyFromBytes(rec.data(), layout, k);
            keysAgree &= macro::eval(e).str() == std::string(k, 9);
        }
        double sameSeconds = 1e9, passSeconds = 1e9, fieldSeconds = 1e9;
        a.goTo(lines / 2);
        for (int run = 0; run < 3; ++run) {
            auto t0 = Clock::now();
            for (int i = 0; i < evaluations; ++i) total += macro::eval(e).str().size();
            sameSeconds = std::min(sameSeconds, secondsSince(t0));
            expected += size_t(evaluations) * 9;
        }
        // The key through the engine's field access and values, joined in C++: what of the
        // evaluator's time is the field access.
        const int auftrnr = a.fieldPos("AUFTRNR"), kennz = a.fieldPos("KENNZ"), zeile = a.fieldPos("ZEILE");
        for (int run = 0; run < 3; ++run) {
            auto t0 = Clock::now();
            for (int i = 0; i < evaluations; ++i) {
                std::string k = strN(a.fieldGet(auftrnr).n(), 6, 0);
                k += a.fieldGet(kennz).str();
                k += a.fieldGet(zeile).str();
                total += k.size();
            }
            fieldSeconds = std::min(fieldSeconds, secondsSince(t0));
            expected += size_t(evaluations) * 9;
        }
        uint32_t passed = 0;
        for (int run = 0; run < 3; ++run) {
            passed = 0;
            auto t0 = Clock::now();
            for (a.goTop(); !a.eof(); a.skip(1), ++passed) total += macro::eval(e).str().size();
            passSeconds = std::min(passSeconds, secondsSince(t0));
            expected += size_t(passed) * 9;
        }
        const double oneNs = sameSeconds / evaluations * 1e9, allNs = passSeconds / std::max(1u, passed) * 1e9;
        std::printf("table opened %s:\n", shared ? "shared" : "exclusively");
        std::printf("  evaluate on one record:       %.1f ns per key (%.1f M/s), %.1fx the floor\n", oneNs,
                    evaluations / sameSeconds / 1e6, sameSeconds / floorOneSeconds);
        std::printf("  field access and values in C++ on one record: %.1f ns per key, %.1fx the floor\n",
                    fieldSeconds / evaluations * 1e9, fieldSeconds / floorOneSeconds);
        std::printf("  skip + evaluate over all %u records: %.1f ns per record, %.1fx the floor\n", passed, allNs,
                    allNs / (floorAllSeconds / std::max<size_t>(1, floorKeys) * 1e9));
        std::printf("  load average: %s\n", loadAverage().c_str());
        a.close();
    }
    std::printf("the floor's keys agree with the evaluator's: %s\n", keysAgree ? "yes" : "NO");
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    std::printf("(checksums %zu %zu)\n", total, floorSum);
    rdd::workspace().closeAll();
    return total == expected && keysAgree ? 0 : 1;
}

#include "bench_data.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <filesystem>

#include "platform/base/numbers.h"
#include "platform/rdd/text_tables.h"
#include "platform/rt/error.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpstatic.h"
#include "start/startup.h"

namespace zev::bench {

void makeDataDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    rdd::makeTablesFromText(std::string(ZEV_SOURCE_DIR) + "/install/default", dir);
}

bool makeWorkDir(const std::string& dir) {
    makeDataDir(dir);
    return ::chdir(dir.c_str()) == 0;
}

rdd::WorkArea& openAlone(const std::string& table) {
    rdd::workspace().select(1);
    rdd::workspace().use(false, table, table, false);
    return rdd::workspace().current();
}

Record readRecord(rdd::WorkArea& a) {
    Record r;
    for (int i = 1; i <= a.fieldCount(); ++i) r.push_back(a.fieldGet(i));
    return r;
}

std::map<double, std::vector<Record>> byOrder(rdd::WorkArea& a) {
    std::map<double, std::vector<Record>> groups;
    const int nr = a.fieldPos("AUFTRNR");
    for (a.goTop(); !a.eof(); a.skip(1)) groups[a.fieldGet(nr).n()].push_back(readRecord(a));
    return groups;
}

long enlargeToLargeSet(LargeSet& set) {
    const char* tables[3] = {"best", "vv", "auftr"};
    std::map<double, std::vector<Record>> rows[3];
    for (int t = 0; t < 3; ++t) {
        rows[t] = byOrder(openAlone(tables[t]));
        rdd::workspace().current().close();
    }
    std::vector<double> samples;
    for (const auto& [nr, recs] : rows[0])
        if (nr > 1000) samples.push_back(nr);
    if (samples.empty() || set.cases <= 0) return 0;
    long written = 0;
    for (int t = 0; t < 3; ++t) {
        rdd::WorkArea& a = openAlone(tables[t]);
        const long have = static_cast<long>(a.lastRec());
        long want = t == 0 ? have + set.cases : std::max(have, t == 1 ? set.entries : set.lines);
        if (t == 2) {
            want = std::min(want, have + kMostLinesAnOrder * set.cases);
            set.lines = want;
        }
        const long spread = want - have;
        const int nrPos = a.fieldPos("AUFTRNR"), namePos = a.fieldPos("NAME"), zeilePos = a.fieldPos("ZEILE");
        // the samples with records in this table, so that every copy gets its share
        std::vector<const std::vector<Record>*> from;
        for (double s : samples)
            if (!rows[t][s].empty()) from.push_back(&rows[t][s]);
        if (from.empty()) {
            a.close();
            continue;
        }
        for (long i = 0; i < set.cases; ++i) {
            const std::vector<Record>& recs = *from[static_cast<size_t>(i) % from.size()];
            const long count = t == 0 ? 1 : spread * (i + 1) / set.cases - spread * i / set.cases;
            for (long n = 0; n < count; ++n) {
                Record r = recs[static_cast<size_t>(n) % recs.size()];
                r[nrPos - 1] = Value::num(10001 + i, 6, 0);
                if (t == 0) r[namePos - 1] = Value(r[namePos - 1].str().substr(0, 22) + " " + std::to_string(i));
                if (t == 2) r[zeilePos - 1] = Value(strN(static_cast<double>(n % 99 + 1), 2, 0));
                a.append();
                a.gather(r);
                ++written;
            }
        }
        a.close();
    }
    return written;
}

void setLastCase(double nr) {
    rdd::WorkArea& a = openAlone("mwstdat");
    a.goTop();
    a.fieldPut(a.fieldPos("PUBAUF"), Value(strN(nr, 6, 0)));
    a.close();
}

void setNetworkMode(bool network) {
    rdd::WorkArea& a = openAlone("mwstdat");
    a.goTop();
    a.fieldPut(a.fieldPos("LOC_OR_NET"), Value(network ? "N" : "L"));
    a.close();
}

xbp::XbpPtr findButton(const xbp::XbpPtr& in, const std::string& caption) {
    if (!in) return nullptr;
    for (const auto& c : in->childList()) {
        if (auto b = std::dynamic_pointer_cast<xbp::XbpButtonBase>(c))
            if (b->caption().isChar() && xbp::stripTilde(b->caption().str()) == caption) return c;
        if (auto f = findButton(c, caption)) return f;
    }
    return nullptr;
}

void press(xbp::ScriptedUser& s, const std::string& caption) {
    s.click([caption] { return findButton(xbp::modalTop(), caption); });
}

void runProgram(xbp::ScriptedUser& s) {
    s.install();
    try {
        MAIN();
    } catch (const QuitProgram&) {
    } catch (const xbp::ScriptExhausted&) {
        std::printf("the script ran out\n");
    }
    xbp::ScriptedUser::uninstall();
    start::closeAllTables();
}

}  // namespace zev::bench

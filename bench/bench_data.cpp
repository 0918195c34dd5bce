#include "bench_data.h"

#include <unistd.h>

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

void setLastCase(double nr) {
    rdd::WorkArea& a = openAlone("mwstdat");
    a.goTop();
    a.fieldPut(a.fieldPos("PUBAUF"), Value(strN(nr, 6, 0)));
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

#include "fixtures.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/base/dates.h"
#include "platform/base/settings.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/scripted.h"
#include "start/start_functions.h"
#include "start/startup.h"

namespace zev::test {

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
    previous_ = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "zev_start_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void makeTable(const std::string& name, const std::vector<FieldDef>& fields,
               const std::vector<Row>& rows) {
    std::vector<Value> defs;
    for (const FieldDef& f : fields)
        defs.push_back(Value::array({Value(f.name), Value(std::string(1, f.type)), Value(f.len),
                                     Value(f.dec)}));
    Functions::call("DbCreate", {Value(name), Value::array(defs)});
    rdd::Workspace& ws = rdd::workspace();
    int old = ws.currentArea();
    ws.select(200);
    ws.use(false, name, {}, false);
    rdd::WorkArea& a = ws.current();
    for (const Row& row : rows) {
        bool del = !row.empty() && row[0].isChar() && row[0].str() == "*";
        a.append();
        for (size_t i = del ? 1 : 0, pos = 1; i < row.size(); ++i, ++pos) a.fieldPut(int(pos), row[i]);
        if (del) a.deleteRecord();
    }
    a.close();
    ws.select(old);
}

void makeSettingsTable(const std::string& locOrNet, const std::string& dmeu, bool withFirma) {
    std::vector<FieldDef> f = {{"SCHL_VOLL", 'N', 5, 2}, {"SCHL_HALB", 'N', 5, 2},
                               {"FAKTOR", 'N', 10, 5},   {"DMEU", 'C', 1, 0},
                               {"LOC_OR_NET", 'C', 1, 0}, {"SYSTEM", 'C', 10, 0},
                               {"F08", 'C', 5, 0},       {"F09", 'C', 5, 0},
                               {"F10", 'C', 10, 0},      {"F11", 'C', 10, 0},
                               {"ALT_OR_NEU", 'C', 1, 0}, {"TEXTPROG", 'C', 40, 0},
                               {"COMCOM", 'C', 40, 0},   {"PUBAUF", 'C', 6, 0}};
    Row r = {Value(19), Value(7), Value(1.95583), Value(dmeu), Value(locOrNet), Value("1"),
             Value("11111"), Value("11111"), Value("LPTA"), Value("HP"), Value("n"),
             Value("WordPad.exe"), Value("Command.com"), Value("     1")};
    if (withFirma) {
        f.push_back({"FIRMA1", 'C', 40, 0});
        r.push_back(Value("Bestattungen Muster"));
    }
    makeTable("mwstdat", f, {r});
}

void makeMainTables(const std::vector<int>& orders) {
    std::vector<Row> best;
    for (int n : orders)
        best.push_back({Value(n), Value("Name" + std::to_string(n)), Value("Vorname" + std::to_string(n)),
                        Value("Kunde"), Value("Weg " + std::to_string(n))});
    makeTable("best", {{"AUFTRNR", 'N', 6, 0}, {"NAME", 'C', 30, 0}, {"VORNAME", 'C', 30, 0},
                       {"ANSP_NAME", 'C', 30, 0}, {"STRASSE", 'C', 30, 0}},
              best);
    makeTable("vv", {{"AUFTRNR", 'N', 6, 0}, {"BB", 'C', 2, 0}, {"VERSKZ", 'C', 5, 0}},
              {{Value(1), Value("1"), Value("AOK")}});
    makeTable("auftr", {{"AUFTRNR", 'N', 6, 0}, {"RN", 'C', 1, 0}, {"KENNZ", 'C', 1, 0},
                        {"ZEILE", 'C', 2, 0}, {"BETRAG", 'N', 10, 2}},
              {{Value(1), Value("0"), Value("1"), Value(" 1"), Value(100)}});
    makeTable("art", {{"ART_LEI", 'C', 6, 0}, {"BEZ", 'C', 30, 0}},
              {{Value("000001"), Value("Sarg")}});
    makeTable("vers", {{"VERSKZ", 'C', 5, 0}, {"NAME1", 'C', 30, 0}},
              {{Value("AOK"), Value("AOK Brackwelde")}});
    makeTable("lzu", {{"ART_LEI", 'C', 6, 0}}, {{Value("000001")}});
    makeTable("term", {{"DATUM", 'D', 8, 0}, {"TX", 'C', 40, 0}},
              {{Value::date(makeDate(2025, 12, 24)), Value("Trauerfeier")}});
    makeTable("serie", {{"ZEILE", 'N', 2, 0}, {"ART", 'C', 6, 0}},
              {{Value(1), Value("000001")}});
}

RuntimeGuard::RuntimeGuard() {
    resetSettings();
    vars::releaseAll();
    xbp::ensureApp();
    xbp::resetEventState();
    xbp::setDesktopSize({800, 600});
    start::startTableEngine();
    start::registerFunctions();
}

RuntimeGuard::~RuntimeGuard() {
    xbp::ScriptedUser::uninstall();
    try {
        start::closeAllTables();
    } catch (...) {
    }
    xbp::resetEventState();
    vars::releaseAll();
    resetSettings();
}

Peer::Peer(const std::string& dir)
    : process_({std::string(ZEV_BINARY_DIR) + "/tests/start/zev_start_peer", dir}) {}

}  // namespace zev::test

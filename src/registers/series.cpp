#include "registers/series.h"

#include <fnmatch.h>

#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "start/all_or_nothing.h"
#include "start/modal_fen.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;

namespace registers {

namespace {

constexpr int kCopy = 18;
constexpr int kSerie = 8;

std::string var(const char* name) {
    Value v = vars::get(name);
    return v.isChar() ? v.str() : std::string();
}

bool exists(const std::string& name, const char* ext) { return rdd::findFile(name, ext).has_value(); }

// Waits while another editor holds a copy; false when the user gives up with Esc.
bool waitForOtherEditor() {
    while (seriesCopyInUse()) {
        const std::string answer = ModalFen(Value("Serie wird schon bearbeitet! ; Nochmal versuchen? ; (Abbrechen mit ESC) "),
                                            Value("A C H T U N G !"), vars::get("oCB"));
        if (answer == "ESC") return false;
    }
    return true;
}

// The copy of every visible line in line-number order, opened exclusively in area 18 with its
// own index on the line number.
bool openCopy() {
    if (!waitForOtherEditor()) return false;
    const auto [table, index] = seriesCopyNames(static_cast<long>(secondsSinceMidnight() / 10));
    vars::assign("cSertemp", Value(table));
    vars::assign("cXsertemp", Value(index));
    rdd::Workspace& ws = rdd::workspace();
    ws.select(kCopy);
    DBaufmachen("serie", "xserie", "S");
    ws.current().copyTo(var("cDatver") + table);
    DBaufmachen(var("cDatver") + table, {}, "E");
    ws.current().createIndex(var("cDatver") + index, "zeile");
    ws.current().goTop();
    return true;
}

// The copy's lines in its physical order, the lines deleted while the editor ran left out.
std::vector<std::vector<Value>> copiedLines(rdd::WorkArea& copy) {
    std::vector<std::vector<Value>> rows;
    copy.orderListClear();
    for (copy.goTop(); !copy.eof(); copy.skip(1)) {
        if (copy.deleted()) continue;
        std::vector<Value> row;
        for (int n = 1; n <= copy.fieldCount(); ++n) row.push_back(copy.fieldGet(n));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The copy replaces the whole of `serie`, all or nothing: its lines are written over the
// records of `serie` in place (never emptied first), then both copy files are erased. A
// write-back that failed leaves `serie` as it was; its copy stays until the next start.
void writeBack() {
    rdd::Workspace& ws = rdd::workspace();
    const std::string table = var("cDatver") + var("cSertemp");
    const std::string index = var("cDatver") + var("cXsertemp");
    ws.select(kCopy);
    std::vector<std::vector<Value>> rows;
    if (ws.current().used()) {
        rows = copiedLines(ws.current());
        ws.current().close();
    }
    ws.select(kSerie);
    DBaufmachen("serie", {}, "E");
    rdd::WorkArea& serie = ws.current();
    serie.orderListClear();
    serie.orderListAdd("xserie");
    const bool saved = start::saveAllOrNothing("Artikel-Serien", [&] { start::rewriteRecords(serie, rows); },
                                               vars::get("oCB"));
    serie.close();
    if (!saved) return;
    std::error_code ec;
    for (const auto& [name, ext] : {std::pair{table, ".dbf"}, std::pair{index, ".ntx"}})
        if (auto f = rdd::findFile(name, ext)) std::filesystem::remove(*f, ec);
}

}  // namespace

std::pair<std::string, std::string> seriesCopyNames(long n) {
    while (exists("se8" + std::to_string(n), ".dbf") || exists("se8X" + std::to_string(n), ".ntx")) ++n;
    return {"se8" + std::to_string(n), "se8X" + std::to_string(n)};
}

bool seriesCopyInUse() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string dir = var("cDatver").empty() ? "." : var("cDatver");
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (fnmatch("se8*.dbf", name.c_str(), FNM_CASEFOLD) == 0 && rdd::isFileHeld(e.path().string())) return true;
    }
    return false;
}

const RegisterMember& series() {
    static const RegisterMember m = [] {
        RegisterMember r;
        r.maskClass = "SerieFF";
        r.area = kCopy;
        r.maskTable = "s_serie";
        r.title = "Eingabe/Änderung von Artikel-Serien"_cp;
        r.drawingArea = "oASDA";
        r.quickSearch = {{"Bezeichn.:", 5, 50, 60, 80, 10, Value(std::string(10, ' '))},
                         {"Art-Nr:", 150, 50, 210, 80, 6, Value(std::string(6, ' '))}};
        r.enter = EnterKey::Activate;
        r.keyField = "zeile";
        r.helpText = "f1_AS.dbf";
        r.declare = [](PrivateFrame& f) {
            f.declare("bezZ1", Value("bez"));
            f.declare("bezZ2", Value("bez2"));
            f.declare("bZ1", Value("b1"));
            f.declare("bZ2", Value("b2"));
            f.declare("cSertemp");
            f.declare("cXsertemp");
        };
        r.openTable = openCopy;
        r.closeTable = writeBack;
        return r;
    }();
    return m;
}

}  // namespace registers

bool SerienEingabe(const Value& oDlg1) { return registers::runRegisterScreen(registers::series(), oDlg1); }
bool SerieNeu(const Value& oDlg1) { return registers::registerNew(registers::series(), oDlg1); }
bool SerieEntf(const Value& oDlg1) { return registers::registerDelete(registers::series(), oDlg1); }

}  // namespace zev

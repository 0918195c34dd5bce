#include "insurance/work_copy.h"

#include <algorithm>

#include "insurance/versff.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "start/all_or_nothing.h"
#include "start/modal_fen.h"
#include "start/table_routines.h"
#include "start/write_failure.h"

namespace zev::insurance {

using namespace zev::literals;

namespace {

constexpr int kCases = 1;
constexpr int kEntries = 2;
const char* const kBusyText = "Versicherung wird schon bearbeitet! ; Nochmal versuchen? ; (Abbrechen mit ESC) ";

rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

Value field(int a, const char* name) {
    rdd::WorkArea& w = area(a);
    const int pos = w.fieldPos(name);
    return pos > 0 ? w.fieldGet(pos) : Value();
}

void put(int a, const std::string& name, const Value& v) {
    rdd::WorkArea& w = area(a);
    const int pos = w.fieldPos(name);
    if (pos > 0) w.fieldPut(pos, v);
}

std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }

// The field a CurrencyFieldNames variable names.
std::string currencyField(const char* var) { return masks::rtrim(text(vars::get(var))); }

double number(const Value& v) { return v.isNum() ? v.n() : 0; }

// The value a text begins with, leading blanks skipped (0 when none).
double leadingValue(const std::string& s) { return val(s); }

std::vector<Value> readRow(rdd::WorkArea& a) {
    std::vector<Value> row;
    for (int i = 1; i <= a.fieldCount(); ++i) row.push_back(a.fieldGet(i));
    return row;
}

void writeRow(rdd::WorkArea& a, const std::vector<Value>& row) {
    for (int i = 1; i <= a.fieldCount() && i <= static_cast<int>(row.size()); ++i) a.fieldPut(i, row[i - 1]);
}

bool kaldrex() { return macro::appName().starts_with("KALDREX.EXE"); }

}  // namespace

bool isBlank(const Value& v) {
    if (v.isNil()) return true;
    if (v.isChar()) return v.str().find_first_not_of(' ') == std::string::npos;
    if (v.isNum()) return v.n() == 0;
    if (v.isDate()) return v.d() == 0;
    return false;
}

bool isEmptyRow(int a) {
    return number(field(a, "AUFTRNR")) == 0 || (isBlank(field(a, "VERSKZ")) && isBlank(field(a, "NAME1")));
}

bool isRemovedRow(int a) { return text(field(a, "BB")).starts_with("*"); }

bool holdsInsurer(int a) {
    const std::string code = text(field(a, "VERSKZ"));
    return !isBlank(Value(code)) && !code.starts_with("LEER") && !code.starts_with("----") &&
           !isBlank(field(a, "NAME1"));
}

bool hasAddressee(int a) {
    return !isBlank(field(a, "NAME1")) && !isRemovedRow(a) && !text(field(a, "VERSKZ")).starts_with("----");
}

std::string lineNumberText(uint32_t n) { return n >= 1 && n <= 99 ? std::to_string(n) : std::string(); }

double currentOrder() {
    rdd::WorkArea& best = area(kCases);
    if (!best.used() || best.eof()) return 0;
    return number(field(kCases, "AUFTRNR"));
}

std::string workCopyAlias() {
    std::string nr = strN(currentOrder(), 6, 0);
    nr.erase(0, nr.find_first_not_of(' '));
    return "v_" + nr;
}

namespace {
// "Versicherungseinträge zu Auftrag 1042": the entries of an order as their save names them.
std::string entriesOfOrder(double order) { return start::saveOfOrder("Versicherungseinträge zu Auftrag"_cp, order); }
}  // namespace

bool toldWriteFailure(const RtError& e, const Value& owner) {
    return start::toldWriteFailure(e, entriesOfOrder(currentOrder()), workCopyAlias(), "vv.dbf", owner);
}

bool takeWorkCopyLock(const std::string& file, const Value& oDlg1) {
    // Made with the structure of vv and opened exclusively in one step, so no other
    // workstation finds it there unheld: a copy another workstation holds stays, the leftover
    // of a crash goes at once.
    const std::string path = rdd::withDefaultExtension(file, ".dbf");
    const rdd::DbfStructure structure = rdd::DbfStructure::make(area(kEntries).table()->structure().fields(), path);
    return start::takeWorkCopy([&] { return area(kWorkCopyArea).useNew(path, structure); }, path, kBusyText, oDlg1);
}

bool workCopyStillHeld(const Value& owner) { return start::copyStillHeld(area(kWorkCopyArea), kBusyText, owner); }

std::vector<uint32_t> loadWorkCopy(const std::string& cAuf) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(kWorkCopyArea);
    rdd::WorkArea& copy = ws.current();
    rdd::WorkArea& vv = area(kEntries);
    std::vector<uint32_t> aV;
    const double order = leadingValue(cAuf);
    seekOrderNumber(vv, Value(cAuf));
    while (!vv.eof() && number(field(kEntries, "AUFTRNR")) == order) {
        const std::vector<Value> row = readRow(vv);
        aV.push_back(vv.recNo());
        ws.select(kWorkCopyArea);
        Satzappend();
        writeRow(copy, row);
        ws.select(kEntries);
        vv.skip(1);
    }
    std::sort(aV.begin(), aV.end());
    ws.select(kWorkCopyArea);
    return aV;
}

void fillUpWorkCopy() {
    rdd::workspace().select(kWorkCopyArea);
    rdd::WorkArea& copy = rdd::workspace().current();
    copy.goBottom();
    while (copy.lastRec() < 10) Satzappend();
}

namespace {

// Drops what is no entry of the order: rows of other orders, removed rows and rows without
// an addressee (an insurer code typed alone is no insurer). A typed row of a filler row
// (first name line, order number 0) becomes an entry of the order.
void dropNonEntries(double order) {
    rdd::WorkArea& copy = area(kWorkCopyArea);
    for (copy.goTop(); !copy.eof(); copy.skip(1)) {
        const double nr = number(field(kWorkCopyArea, "AUFTRNR"));
        const bool entry = hasAddressee(kWorkCopyArea);
        if (nr == 0 && entry) {
            put(kWorkCopyArea, "AUFTRNR", Value(order));
            continue;
        }
        if (nr != order || !entry) Satzdelete();
    }
    copy.pack();
}

void numberRows() {
    rdd::WorkArea& copy = area(kWorkCopyArea);
    double nBbSum = 0;
    for (copy.goTop(); !copy.eof(); copy.skip(1))
        if (!text(field(kWorkCopyArea, "VERSKZ")).starts_with("----"))
            nBbSum += leadingValue(text(field(kWorkCopyArea, "BB")));
    if (nBbSum != 0) return;
    uint32_t nZeile = 0;
    for (copy.goTop(); !copy.eof(); copy.skip(1)) {
        ++nZeile;
        if (leadingValue(text(field(kWorkCopyArea, "BB"))) != nZeile)
            put(kWorkCopyArea, "BB", Value(lineNumberText(nZeile)));
    }
}

// Writes the rows into the order's old records in record-number order, appends the rest;
// returns the number of rows written.
size_t writeBack(double order, const std::vector<uint32_t>& aV) {
    rdd::Workspace& ws = rdd::workspace();
    rdd::WorkArea& copy = area(kWorkCopyArea);
    rdd::WorkArea& vv = area(kEntries);
    size_t nZeile = 0;
    for (copy.goTop(); !copy.eof(); copy.skip(1)) {
        ++nZeile;
        const std::vector<Value> row = readRow(copy);
        ws.select(kEntries);
        bool reused = false;
        if (nZeile <= aV.size()) {
            vv.goTo(aV[nZeile - 1]);
            if (!vv.eof() && number(field(kEntries, "AUFTRNR")) == order) {
                Satzsp(Value());
                reused = true;
            }
        }
        if (!reused) Satzappend();
        writeRow(vv, row);
        vv.unlockRecord(vv.recNo());
        ws.select(kWorkCopyArea);
    }
    return nZeile;
}

void deleteSurplus(double order, const std::vector<uint32_t>& aV, size_t nZeile) {
    rdd::workspace().select(kEntries);
    rdd::WorkArea& vv = area(kEntries);
    while (nZeile < aV.size()) {
        vv.goTo(aV[nZeile++]);
        if (vv.eof()) continue;
        if (number(field(kEntries, "AUFTRNR")) == order) {
            Satzdelete();
            vv.unlockRecord(vv.recNo());
        }
    }
    vv.commit();
}

void storeCaseTotals(double nVS) {
    rdd::workspace().select(kCases);
    rdd::WorkArea& best = area(kCases);
    if (best.eof()) return;
    Satzsp(Value());
    const std::string xdmeu = text(vars::get("xdmeu"));
    const double xfaktor = number(vars::get("xfaktor"));
    const auto get = [&](const char* var) { return number(field(kCases, currencyField(var).c_str())); };
    put(kCases, currencyField("v_m"), Value(nVS));
    if (!kaldrex()) {
        const double twin = xdmeu.starts_with("D") ? (xfaktor != 0 ? nVS / xfaktor : 0) : nVS * xfaktor;
        put(kCases, currencyField("v_mh"), Value(twin));
    }
    put(kCases, currencyField("t_l"), Value(get("r_s") - get("v_m")));
    if (!kaldrex()) put(kCases, currencyField("t_lh"), Value(get("r_sh") - get("v_mh")));
    best.commit();
    best.unlockRecord(best.recNo());
}

}  // namespace

bool saveWorkCopy(const std::string& cAuf, const std::vector<uint32_t>& aV, const Value& owner) {
    const double order = leadingValue(cAuf);
    rdd::workspace().select(kWorkCopyArea);
    double nVS = 0;
    try {
        dropNonEntries(order);
        // The case's sum is the sum of the entries written back, so it always equals them.
        nVS = paidSum(kWorkCopyArea);
        numberRows();
    } catch (const RtError& e) {
        if (!toldWriteFailure(e, owner)) throw;
        return false;
    }
    const bool saved = start::saveAllOrNothing(
        entriesOfOrder(order),
        [&] {
            const size_t written = writeBack(order, aV);
            deleteSurplus(order, aV, written);
            storeCaseTotals(nVS);
        },
        owner);
    if (saved) area(kWorkCopyArea).close();
    return saved;
}

}  // namespace zev::insurance

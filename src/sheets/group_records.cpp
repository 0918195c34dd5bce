#include "sheets/group_records.h"

#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "sheets/group_rows.h"
#include "sheets/sheet_tables.h"
#include "start/table_routines.h"

namespace zev::sheets {

namespace {

Value fieldOf(rdd::WorkArea& a, std::string_view name) {
    const int pos = a.fieldPos(name);
    return pos > 0 ? a.fieldGet(pos) : Value();
}

double numField(rdd::WorkArea& a, std::string_view name) {
    const Value v = fieldOf(a, name);
    return v.isNum() ? v.n() : v.isChar() ? val(v.str()) : 0.0;
}

std::string textField(rdd::WorkArea& a, std::string_view name) {
    const Value v = fieldOf(a, name);
    return v.isChar() ? v.str() : std::string();
}

double numVar(const char* name) {
    const Value v = vars::get(name);
    return v.isNum() ? v.n() : v.isChar() ? val(v.str()) : 0.0;
}

// Line groups: notes outside services, filters by kind and invoice, adds the VAT share.
bool takeLine(rdd::WorkArea& a, const std::string& cNa, double nt) {
    const std::string kennz = textField(a, "kennz");
    const double rn = val(textField(a, "rn"));
    if (kennz.starts_with("2") && rn == nt) vars::assign("lFremd", Value(true));
    if (trimRight(kennz) != cNa || rn != nt) return false;
    if (textField(a, "mwst_schl").starts_with("3")) {
        const Value b_g = vars::get("b_g");
        const double amount = numField(a, b_g.isChar() ? trimBoth(b_g.str()) : std::string("betrag"));
        const double rate = numVar("zschl_voll");
        vars::assign("nMSum", Value(numVar("nMSum") + amount / (100 + rate) * rate));
    }
    return true;
}

// Walks the records of the case `cAuf` in the work area `cArea` as described for
// forEachGroupRecord, running `perRecord` for each; touches no sheet variable.
void walkCaseRecords(const std::string& cArea, double order, const std::string& cAuf,
                     const std::function<void(rdd::WorkArea&)>& perRecord) {
    rdd::Workspace& ws = rdd::workspace();
    const int selected = ws.currentArea();
    const int areaNo = groupArea(cArea);
    if (areaNo == 0) return;
    ws.select(areaNo);
    rdd::WorkArea& a = ws.current();
    const uint32_t recno = a.recNo();
    const bool workCopy = val(cArea) >= 10;
    if (workCopy)
        a.goTop();
    else
        seekOrderNumber(a, Value(cAuf));
    for (; !a.eof(); a.skip(1)) {
        if (numField(a, "auftrnr") != order) {
            if (workCopy) continue;  // blank lines and lines of other orders are passed over
            break;
        }
        perRecord(a);
        ws.select(areaNo);
    }
    a.goTo(recno);
    ws.select(selected);
}

}  // namespace

void forEachGroupRecord(const std::string& cNa, const std::string& cArea, double nt, const std::string& cRAV,
                        const std::function<void()>& perRecord) {
    vars::assign("lFremd", Value(false));
    vars::assign("nMSum", Value(0));
    const std::string cAuf = currentOrderText();
    vars::assign("cAuf", Value(cAuf));
    walkCaseRecords(cArea, val(cAuf), cAuf, [&](rdd::WorkArea& a) {
        if (cRAV == "R" && !takeLine(a, cNa, nt)) return;
        perRecord();
    });
}

double MwstAnteil(const std::string& cArea, double nt, const std::string& cSchl, double nSatz) {
    const std::string cAuf = currentOrderText();
    const Value b_g = vars::get("b_g");
    const std::string amountField = b_g.isChar() ? trimBoth(b_g.str()) : std::string("betrag");
    double share = 0;
    walkCaseRecords(cArea, val(cAuf), cAuf, [&](rdd::WorkArea& a) {
        if (val(textField(a, "rn")) != nt || cSchl.empty() || !textField(a, "mwst_schl").starts_with(cSchl)) return;
        const double amount = numField(a, amountField);
        share += amount / (100 + nSatz) * nSatz;
    });
    return roundHalfAway(share, 2);
}

}  // namespace zev::sheets

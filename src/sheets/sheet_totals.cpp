#include "sheets/sheet_totals.h"

#include <string>

#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

namespace {

double num(const char* name) {
    Value v = vars::get(name);
    return v.isNum() ? v.n() : 0.0;
}

void set(const char* name, double v) { vars::assign(name, Value(roundHalfAway(v, 2))); }

// The field of the case record that the variable `varName` names; 0 when the variable does
// not exist or names no field.
double caseField(const char* varName) {
    Value name = vars::get(varName);
    if (!name.isChar()) return 0;
    rdd::WorkArea& best = rdd::workspace().area(1);
    if (!best.used()) return 0;
    int pos = best.fieldPos(trimBoth(name.str()));
    if (pos <= 0) return 0;
    Value v = best.fieldGet(pos);
    return v.isNum() ? v.n() : 0.0;
}

}  // namespace

void computeTotals() {
    const bool kavelx = macro::appName() == "KAVELX.EXE";
    double groups = num("nS1") + num("nS2") + num("nS3") + num("nS4") + (kavelx ? 0 : num("nS5"));
    set("nGS", groups);
    set("nGSA", num("nS1") + num("nS2") - num("nS3"));
    set("nGRS", caseField("r_b_0") + caseField("r_b_1") + caseField("r_b_2") + caseField("r_b_3"));
    set("nGRSA", num("nGRS") - num("nS3"));
    set("nGRSV", num("nGRS") - num("nSv"));
    if (kavelx) set("nGSN", caseField("r_b_1") + caseField("r_b_n") + num("nS2") - num("nSv"));
    const double factor = num("xfaktor");
    const bool dmLeads = vars::get("xdmeu").isChar() && vars::get("xdmeu").str() == "D";
    auto twin = [&](const char* from, const char* to) {
        double v = num(from);
        set(to, dmLeads ? (factor != 0 ? v / factor : 0) : v * factor);
    };
    twin("nGS", "nGSh");
    twin("nGSA", "nGSAh");
    twin("nGRS", "nGRSh");
    twin("nGRSA", "nGRSAh");
    twin("nGRSV", "nGRSVh");
    if (kavelx) twin("nGSN", "nGSNh");
    twin("nS1", "nS1h");
    twin("nS2", "nS2h");
    twin("nS3", "nS3h");
}

}  // namespace zev::sheets

#include "sheets/sheet_variables.h"

#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/xbp/events.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

namespace {

Value zero() { return Value(0); }

std::string caseOrderText() {
    rdd::WorkArea& best = rdd::workspace().area(1);
    double nr = 0;
    if (best.used()) {
        int pos = best.fieldPos("auftrnr");
        if (pos > 0) {
            Value v = best.fieldGet(pos);
            if (v.isNum()) nr = v.n();
        }
    }
    return strN(nr, 6, 0);
}

}  // namespace

void declareSheetVariables(PrivateFrame& f) {
    for (const char* name : {"cB", "cF", "nZei", "nSpa", "cPpS", "cPpZ", "nA"}) f.declare(name);
    xbp::XbpSize desk = xbp::desktopSize();
    f.declare("nV", Value(desk.w / 800.0));
    f.declare("nMSum", zero());
    f.declare("nF", vars::get("xfaktor"));
    f.declare("nGSA", zero());
    f.declare("nMSumh", zero());
    f.declare("nGSAh", zero());
    f.declare("cX", Value("i"));
    for (int i = 11; i <= 30; ++i) f.declare("i" + std::to_string(i), Value("0"));
    f.declare("nISum", zero());
    f.declare("cISum", Value("0"));
    f.declare("nAnz", Value(1));
    f.declare("cNt", Value("0"));
    f.declare("cAnz", Value("1"));
    for (const char* name : {"cMwstjn", "cHgwjn", "cZweiseitjn", "cEigen"}) f.declare(name, Value("n"));
    f.declare("lFremd", Value(false));
    f.declare("cAuf", Value(caseOrderText()));
    f.declare("cPoffY", Value("0"));
    f.declare("cPoffX", Value("0"));
    f.declare("nPoffY", zero());
    f.declare("nPoffX", zero());
    f.declare("cZeiMax", Value("65"));
    f.declare("cBriefKopf", Value("n"));
    f.declare("cZwi", Value("Im Rechnungsbetrag ist die gesetzliche Mehrwertsteuer"));
    f.declare("aSeitZ", Value::array());
    f.declare("cDRnorm", Value(""));
    f.declare("nt", zero());
    // Totals a calling screen may hold (the invoice editor declares nGS): set, not hidden.
    for (const char* name : {"nGS", "nS1", "nS2", "nS3", "nS4", "nS5", "nGSN", "nGRSA", "nGRS", "nSv",
                             "nGSh", "nS1h", "nS2h", "nS3h", "nS4h", "nS5h", "nGSNh", "nGRSAh", "nGRSh",
                             "nSvh"})
        vars::assign(name, zero());
}

void sumNumericInputs() {
    double sum = 0;
    for (int i = 11; i <= 30; ++i) {
        Value v = vars::get("i" + std::to_string(i));
        if (v.isChar()) sum += val(v.str());
        else if (v.isNum()) sum += v.n();
    }
    vars::assign("nISum", Value(sum));
    vars::assign("cISum", Value(strN(sum, 8, 2)));
}

}  // namespace zev::sheets

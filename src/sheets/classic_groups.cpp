#include "sheets/classic_groups.h"

#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/dev/devices.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/vars.h"
#include "sheets/escape_helpers.h"
#include "sheets/group_records.h"
#include "sheets/group_rows.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

namespace {

dev::Devices& devices() { return dev::Devices::instance(); }

std::string textVar(const char* name) {
    const Value v = vars::get(name);
    return v.isChar() ? v.str() : std::string();
}

std::string fontEscape(double slot) {
    const Value aSchrift = vars::get("aSchrift");
    const Value v = aSchrift.isArray() && slot >= 1 && slot <= 7 ? aSchrift.at(static_cast<size_t>(slot)) : Value();
    return v.isChar() ? v.str() : std::string();
}

// An amount of a group row: the amount picture in PELSKEX.EXE, else 8 places, 2 decimals.
std::string amount(double n) {
    if (macro::appName() == "PELSKEX.EXE") return trimRight(transformN(n, 10, 2, textVar("cPicture")));
    return strN(n, 8, 2);
}

// The row variables of the template row being worked on.
void setRowVariables(const Value& row, const Value& value) {
    vars::assign("aBlattZ", row);
    vars::assign("cSeite", rowGet(row, kSeite));
    vars::assign("cPrompt", rowGet(row, kPrompt));
    vars::assign("cText", rowGet(row, kText));
    vars::assign("nTFont", rowGet(row, kTFont));
    vars::assign("cBereich", rowGet(row, kBereich));
    vars::assign("cFeld", rowGet(row, kFeld));
    vars::assign("nFFont", rowGet(row, kFFont));
    vars::assign("cF", value);
}

// One template row for the current record: placed, the head moved, the value printed.
// Returns the number it adds.
double printTemplateRow(const Value& row, bool toAnsi) {
    const Value value = templateValue(row, toAnsi);
    setRowVariables(row, value);
    const double tfont = rowNum(row, kTFont);
    const double ffont = rowNum(row, kFFont);
    double r = devices().prow();
    double c = devices().pcol();
    if (!emptyGroupValue(value) || (tfont == 0 && ffont == 0)) {
        const double zeile = rowNum(row, kZeile);
        const double spalte = rowNum(row, kSpalte);
        r = zeile < 1 ? r - zeile : zeile;
        c = spalte < 0 ? c : spalte;  // 0 is the absolute column 0 here
    }
    vars::assign("nZei", Value(r));
    vars::assign("nSpa", Value(c));
    ZS_(r, c);
    const std::string font = fontEscape(ffont);
    const bool printed = ffont >= 1 && ffont <= 7;  // a slot outside the seven prints nothing
    if (value.isNum()) {
        if (printed && value.n() != 0) Fdr_(amount(value.n()), font);
        return value.n();
    }
    if (!printed) return 0;
    if (value.isChar())
        Fdr_(value.str(), font);
    else if (value.isDate())
        Fdr_(dtoc(value.d()), font);
    return 0;
}

}  // namespace

double RepDruck1(const Value& aRep, const std::string& cNa, const std::string& cArea, const std::string& cCP,
                 double nt, const std::string& cRAV) {
    if (!aRep.isArray()) return 0;
    const bool toAnsi = cCP.starts_with("A");
    const bool hp = textVar("cDrucker").starts_with("HP");
    double total = 0;
    forEachGroupRecord(cNa, cArea, nt, cRAV, [&] {
        // Other printers start every record on a new line at column 0.
        if (!hp) devices().setPrc(devices().prow() + 1, 0);
        for (const Value& row : aRep.arr()->items) total += printTemplateRow(row, toAnsi);
    });
    return total;
}

}  // namespace zev::sheets

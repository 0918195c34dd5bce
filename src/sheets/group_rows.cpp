#include "sheets/group_rows.h"

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "sheets/area_eval.h"
#include "sheets/sheet_tables.h"

namespace zev::sheets {

Value templateValue(const Value& row, bool toAnsi) {
    Value feld = rowGet(row, kFeld);
    if (!feld.isChar()) return feld;
    std::string expr = toAnsi ? convToAnsiCP(feld.str()) : feld.str();
    if (trimBoth(expr).empty()) return {};
    std::string bereich = trimBoth(rowStr(row, kBereich));
    return bereich == "v" ? evalSheetExpr(expr) : evalInArea(bereich, expr);
}

bool emptyGroupValue(const Value& v) {
    if (v.isNil()) return true;
    if (v.isChar()) return trimBoth(v.str()).empty();
    if (v.isNum() || v.isDate() || v.isLogical()) return v.empty();
    return false;
}

void moveTo(SheetCanvas& c, double zeile, double spalte) {
    c.row = zeile < 1 ? c.row - zeile : zeile;
    c.col = spalte < 1 ? c.col - spalte : spalte;
}

void placeTemplateRow(SheetCanvas& c, const Value& row, const Value& value) {
    bool spacer = rowNum(row, kTFont) == 0 && rowNum(row, kFFont) == 0;
    if (!emptyGroupValue(value) || spacer) {
        moveTo(c, rowNum(row, kZeile), rowNum(row, kSpalte));
    } else {
        c.col += 1;
    }
}

int groupArea(const std::string& cArea) {
    std::string a = trimBoth(cArea);
    if (a.empty()) return 0;
    bool digits = a.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        int n = static_cast<int>(val(a));
        return n >= 1 && n <= rdd::Workspace::kAreas && rdd::workspace().area(n).used() ? n : 0;
    }
    return rdd::workspace().findAlias(a);
}

std::string currentOrderText() {
    rdd::WorkArea& best = rdd::workspace().area(1);
    double nr = 0;
    if (best.used()) {
        int pos = best.fieldPos("auftrnr");
        if (pos > 0 && best.fieldGet(pos).isNum()) nr = best.fieldGet(pos).n();
    }
    return strN(nr, 6, 0);
}

}  // namespace zev::sheets

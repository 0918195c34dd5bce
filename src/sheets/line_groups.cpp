#include "sheets/line_groups.h"

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "sheets/group_rows.h"
#include "sheets/sheet_pages.h"
#include "sheets/sheet_tables.h"
#include "sheets/text_placement.h"

namespace zev::sheets {

using namespace zev::literals;

namespace {

double numVar(const char* name) {
    Value v = vars::get(name);
    return v.isNum() ? v.n() : v.isChar() ? val(v.str()) : 0.0;
}

Value fieldOf(rdd::WorkArea& a, std::string_view name) {
    int pos = a.fieldPos(name);
    return pos > 0 ? a.fieldGet(pos) : Value();
}

double numField(rdd::WorkArea& a, std::string_view name) {
    Value v = fieldOf(a, name);
    return v.isNum() ? v.n() : v.isChar() ? val(v.str()) : 0.0;
}

std::string textField(rdd::WorkArea& a, std::string_view name) {
    Value v = fieldOf(a, name);
    return v.isChar() ? v.str() : std::string();
}

// Standard font of the sheet written into a row's font slot.
void applyStandardFont(const Value& row) {
    double std = numVar("nStandardFont");
    if (std == 0) return;
    if (rowNum(row, kTFont) != 0) rowSet(row, kTFont, Value(std));
    if (rowNum(row, kFFont) != 0) rowSet(row, kFFont, Value(std));
}

// The subtotal, the continuation rows and the carry-forward line of an overflow.
void overflowWithSums(SheetCanvas& c, const Value& aBlatt, double total) {
    double col = c.col;
    c.row += 2;
    c.col = 50;
    FdrG(c, "Zwischensumme   " + fixedAmount(total), 1);
    Kopf2(c, aBlatt);
    c.row += 2;
    c.col = 50;
    FdrG(c, "Übertrag        "_cp + fixedAmount(total), 1);
    c.row += 2;
    c.col = col;
}

// One record: the template rows in order. Returns what they add.
double printTemplateRows(SheetCanvas& c, const Value& aRep, const Value& aBlatt, double total) {
    double added = 0;
    for (const Value& row : aRep.arr()->items) {
        vars::assign("aBlattZ", row);
        Value value = templateValue(row, c.convertsToAnsi());
        placeTemplateRow(c, row, value);
        if (rowStr(row, kNa) == "1" && c.row > rowLimit()) overflowWithSums(c, aBlatt, total + added);
        added += drawTemplateValue(c, row, value);
    }
    return added;
}

}  // namespace

double rowLimit() { return numVar("cZeiMax"); }

double drawTemplateValue(SheetCanvas& c, const Value& row, const Value& value, bool* dateSeen) {
    int ffont = static_cast<int>(rowNum(row, kFFont));
    if (value.isChar()) {
        if (ffont > 0) FdrG(c, trimRight(value.str()), ffont);
        return 0;
    }
    if (value.isNum()) {
        if (value.n() != 0 && ffont > 0) FdrG(c, trimRight(amountText(value)), ffont);
        return value.n();
    }
    if (value.isDate()) {
        if (ffont > 0) FdrG(c, dtoc(value.d()), ffont);
        if (dateSeen) *dateSeen = true;
    }
    return 0;
}

double RepDruck1G(SheetCanvas& c, const Value& aRep, const std::string& cNa, const std::string& cArea,
                  double nt, const std::string& cRAV, const Value& aBlatt) {
    rdd::Workspace& ws = rdd::workspace();
    const int selected = ws.currentArea();
    vars::assign("lFremd", Value(false));
    vars::assign("nMSum", Value(0));
    const std::string cAuf = currentOrderText();
    vars::assign("cAuf", Value(cAuf));
    const double order = val(cAuf);
    const int areaNo = groupArea(cArea);
    if (areaNo == 0 || !aRep.isArray()) return 0;
    ws.select(areaNo);
    rdd::WorkArea& a = ws.current();
    const uint32_t recno = a.recNo();
    const bool lineGroup = cRAV == "R";
    const bool workCopy = val(cArea) >= 10;
    const std::string amountField = vars::get("b_g").isChar() ? trimBoth(vars::get("b_g").str()) : "betrag";
    const double vatRate = numVar("zschl_voll");
    double total = 0;
    if (workCopy) a.goTop();
    else a.seek(Value(cAuf), false);
    for (; !a.eof(); a.skip(1)) {
        if (numField(a, "auftrnr") != order) {
            if (workCopy) continue;  // blank lines and lines of other orders are passed over
            break;
        }
        if (lineGroup) {
            const std::string kennz = textField(a, "kennz");
            const double rn = val(textField(a, "rn"));
            if (kennz.starts_with("2") && rn == nt) vars::assign("lFremd", Value(true));
            if (trimRight(kennz) != cNa || rn != nt) continue;
            if (textField(a, "mwst_schl").starts_with("3")) {
                double amount = numField(a, amountField);
                vars::assign("nMSum", Value(numVar("nMSum") + amount / (100 + vatRate) * vatRate));
            }
        }
        total += printTemplateRows(c, aRep, aBlatt, total);
        ws.select(areaNo);
    }
    a.goTo(recno);
    ws.select(selected);
    return total;
}

void Kopf2(SheetCanvas& c, const Value& aBlatt) {
    c.row = 0;
    if (!aBlatt.isArray()) return;
    for (const Value& row : aBlatt.arr()->items) {
        if (rowStr(row, kSeite) != "2") continue;
        applyStandardFont(row);
        moveTo(c, rowNum(row, kZeile), rowNum(row, kSpalte));
        const std::string na = rowStr(row, kNa);
        if (na.starts_with("Z") || na.starts_with("z")) {
            changePage(c);
            continue;
        }
        const int tfont = static_cast<int>(rowNum(row, kTFont));
        const int ffont = static_cast<int>(rowNum(row, kFFont));
        const std::string text = rowStr(row, kText);
        Value feld = rowGet(row, kFeld);
        if (feld.isNil()) {
            if (tfont > 0) FdrG(c, trimRight(text), tfont);
            continue;
        }
        Value value = feld;
        if (feld.isChar() && feld.str().starts_with("&")) {
            value = evalSheetExpr(feld.str().substr(1));
            if (value.isNum()) value = Value(amountText(value));
        }
        if (!(value.isChar() || value.isNum() || value.isDate())) continue;
        if (!trimRight(text).empty() && !text.starts_with("&") && tfont > 0) FdrG(c, trimRight(text), tfont);
        if (ffont <= 0) continue;
        if (value.isChar()) FdrG(c, trimRight(value.str()), ffont);
        else if (value.isNum()) FdrG(c, trimRight(amountText(value)), ffont);
        else FdrG(c, dtoc(value.d()), ffont);
    }
}

}  // namespace zev::sheets

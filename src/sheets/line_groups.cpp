#include "sheets/line_groups.h"

#include <algorithm>
#include <cmath>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "sheets/group_records.h"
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

// The row of the first group line of the layout running; negative before it met one.
double& firstLineRow() {
    static double row = -1;
    return row;
}

// One record: the template rows in order. Returns what they add.
double printTemplateRows(SheetCanvas& c, const Value& aRep, const Value& aBlatt, double total) {
    double added = 0;
    for (const Value& row : aRep.arr()->items) {
        vars::assign("aBlattZ", row);
        Value value = templateValue(row, c.convertsToAnsi());
        placeTemplateRow(c, row, value);
        noteLineRow(c.row);
        if (pageFull(rowStr(row, kNa), c.row)) overflowWithSums(c, aBlatt, total + added);
        added += drawTemplateValue(c, row, value);
    }
    return added;
}

}  // namespace

double rowLimit() { return numVar("cZeiMax"); }

bool isRowLimitName(const std::string& name) { return upper(name) == "CZEIMAX"; }

void startLineRowNote() { firstLineRow() = -1; }

void noteLineRow(double row) {
    // Rows from 80 on are device coordinates, no rows of a page's body.
    if (firstLineRow() < 0 && row < 80) firstLineRow() = row;
}

int smallestRowLimit(const Value& aBlatt) {
    // The continuation rows' positions as Kopf2 moves through them, from row 0 and from row 0
    // again behind their page break.
    SheetCanvas c;
    if (aBlatt.isArray())
        for (const Value& row : aBlatt.arr()->items) {
            if (rowStr(row, kSeite) != "2") continue;
            moveTo(c, rowNum(row, kZeile), rowNum(row, kSpalte));
            const std::string na = rowStr(row, kNa);
            if (na.starts_with("Z") || na.starts_with("z")) c.row = 0;
        }
    const double continued = c.row + 4;  // the carry-forward line two rows below, the line two more
    return static_cast<int>(std::ceil(std::max(firstLineRow(), continued)));
}

bool pageFull(const std::string& key, double row) {
    const double limit = rowLimit();
    return (key == "1" || limit > 0) && row > limit;
}

void continueOnNewPage(SheetCanvas& c, const Value& aBlatt) {
    const double col = c.col;
    const double page = numVar("nSeitNr");
    Kopf2(c, aBlatt);
    if (numVar("nSeitNr") == page) {  // a sheet without a page-break row
        changePage(c);
        c.row = 0;
    }
    c.row += 2;
    c.col = col;
}

double drawTemplateValue(SheetCanvas& c, const Value& row, const Value& value, bool* dateSeen) {
    int ffont = static_cast<int>(rowNum(row, kFFont));
    if (value.isChar()) {
        // an empty text took no place and draws nothing
        const std::string text = trimRight(value.str());
        if (ffont > 0 && !text.empty()) FdrG(c, text, ffont);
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
    double total = 0;
    forEachGroupRecord(cNa, cArea, nt, cRAV, [&] {
        if (aRep.isArray()) total += printTemplateRows(c, aRep, aBlatt, total);
    });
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
            c.row = 0;  // the rows after the page break count from the new page's top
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

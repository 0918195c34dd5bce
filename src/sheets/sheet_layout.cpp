#include "sheets/sheet_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "sheets/group_rows.h"
#include "sheets/line_groups.h"
#include "sheets/list_sections.h"
#include "sheets/sheet_pages.h"
#include "sheets/sheet_tables.h"
#include "sheets/sheet_totals.h"
#include "sheets/sheet_variables.h"
#include "sheets/text_placement.h"

namespace zev::sheets {

namespace {

double numVar(const char* name) {
    Value v = vars::get(name);
    return v.isNum() ? v.n() : v.isChar() ? val(v.str()) : 0.0;
}

bool textVarStartsWith(const char* name, const char* prefix) {
    Value v = vars::get(name);
    return v.isChar() && v.str().starts_with(prefix);
}

char upperOf(const std::string& s) { return s.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))); }

bool isGroupCode(const std::string& seite) {
    char u = upperOf(seite);
    return seite.size() == 1 && (u == 'R' || u == 'V' || u == 'K');
}

// The layer of variables of one layout.
void declareLayoutVariables(PrivateFrame& f) {
    for (const char* name : {"cBereich", "cFeld", "nFFont", "cB", "cF", "xF", "aBlattZ"}) f.declare(name);
    f.declare("aSum", Value::array());
    f.declare("aS1", Value::array());
    f.declare("nSeitNr", Value(1));
    f.declare("nMSum", Value(0));
    f.declare("nMSumh", Value(0));
    f.declare("nF", vars::get("xfaktor"));
    f.declare("nGSA", Value(0));
    f.declare("nGSAh", Value(0));
    f.declare("cX", Value("i"));
    Value std = vars::get("cStandardFont");
    f.declare("nStandardFont", Value(vars::exists("cStandardFont") && std.isChar() ? val(std.str()) : 0.0));
    f.declare("nISum", Value(0));
    f.declare("cISum", Value("0"));
    // The numeric inputs keep their edited values; their sum is taken afresh.
    sumNumericInputs();
    for (const char* name : {"nGS", "nS1", "nS2", "nS3", "nS4", "nS5", "nGSN", "nGRSA", "nGRS", "nSv", "nGSh",
                             "nS1h", "nS2h", "nS3h", "nS4h", "nS5h", "nGSNh", "nGRSAh", "nGRSh", "nSvh"})
        vars::assign(name, Value(0));
}

// A font slot with the sheet's standard font applied (and written back into the row).
int rowFont(const Value& row, SheetCol col) {
    double font = rowNum(row, col);
    double std = numVar("nStandardFont");
    if (std != 0 && font != 0) {
        font = std;
        rowSet(row, col, Value(std));
    }
    return static_cast<int>(font);
}

// A number as the main pass prints it.
std::string mainNumber(const Value& n) { return amountText(n); }

// Step 2 of the values: "&" followed by an expression, evaluated (twice: once for its type,
// once for its value); a number becomes its printed text.
Value resolveFeld(const Value& cFeld) {
    if (!cFeld.isChar() || !cFeld.str().starts_with("&")) return cFeld;
    const std::string expr = cFeld.str().substr(1);
    Value probe = evalSheetExpr(expr);
    Value value = evalSheetExpr(expr);
    if (probe.isNum() && value.isNum()) return Value(mainNumber(value));
    return value;
}

struct RowState {
    std::string text;
    int tfont = 0, ffont = 0;
    Value feld;
    double zeile = 0;
    bool belowGroup = false;  // a repeated group was printed above the row
};

// A main-pass row as the walk reads it (fonts with the sheet's standard font applied).
RowState readRow(const SheetCanvas& c, const Value& row) {
    RowState r;
    r.text = rowStr(row, kText);
    if (c.convertsToAnsi()) r.text = convToAnsiCP(r.text);
    r.tfont = rowFont(row, kTFont);
    r.ffont = rowFont(row, kFFont);
    r.feld = rowGet(row, kFeld);
    if (r.feld.isChar() && c.convertsToAnsi()) r.feld = Value(convToAnsiCP(r.feld.str()));
    r.zeile = rowNum(row, kZeile);
    return r;
}

// What a main-pass row with its resolved value does: draws, only takes its line, or (no
// value) takes nothing, a relative row giving its line back.
enum class RowTakes { Draws, Line, Nothing };

RowTakes rowTakes(const RowState& r, const Value& value) {
    if (r.feld.isNil()) return r.tfont > 0 ? RowTakes::Draws : RowTakes::Line;
    if (value.isChar() || value.isNum() || value.isDate()) {
        const bool drawsLabel = !trimRight(r.text).empty() && !r.text.starts_with("&") && r.tfont > 0;
        return drawsLabel || r.ffont > 0 ? RowTakes::Draws : RowTakes::Line;
    }
    return value.isNil() ? RowTakes::Nothing : RowTakes::Line;
}

Value rowValue(const RowState& r) { return r.feld.isNil() ? Value() : resolveFeld(r.feld); }

bool isClosingCode(const std::string& seite) { return seite == "R" || seite == "V" || seite == "K"; }

// A group prints unless it is the outside services of an invoice without any.
bool groupPrints(const std::string& seite, const std::string& na) {
    return seite == "K" || !(na == "2" && !vars::get("lFremd").l());
}

Value memoText(const std::string& note) {
    Args hard{Value(note)};
    return Functions::call("HardCR", hard);
}

int memoLines(const Value& text) {
    Args count{text, Value(60), Value(4), Value(true)};
    return static_cast<int>(Functions::call("MLCount", count).n());
}

std::string caseNote() {
    rdd::WorkArea& best = rdd::workspace().area(1);
    if (!best.used()) return {};
    int pos = best.fieldPos("notiz");
    if (pos <= 0) return {};
    Value v = best.fieldGet(pos);
    return v.isChar() ? v.str() : std::string();
}

// The lowest row the rows from `from` on will draw, the first of them coming after a row
// drawn at `row`. They are the rows below a group, up to the next group that prints, a row
// placed at a fixed position or a page change.
double blockBottom(const SheetCanvas& c, double row, const Value& aBlatt, size_t from, bool followHeaders) {
    const std::vector<Value>& rows = aBlatt.arr()->items;
    double bottom = row;
    row = std::floor(row);  // a drawn text leaves the position on its whole row
    for (size_t j = from; j < rows.size(); ++j) {
        const std::string seite = rowStr(rows[j], kSeite);
        if (seite == "2" && !followHeaders) continue;
        if (isGroupCode(seite)) {
            size_t close = j;
            while (close < rows.size() && !isClosingCode(rowStr(rows[close], kSeite))) ++close;
            if (close == rows.size() || groupPrints(rowStr(rows[close], kSeite), rowStr(rows[close], kNa))) break;
            j = close;  // a group that prints nothing
            continue;
        }
        const char code = upperOf(seite);
        if ((seite.size() == 1 && (code == 'S' || code == 'B')) || upperOf(rowStr(rows[j], kNa)) == 'Z') break;
        const RowState r = readRow(c, rows[j]);
        if (r.zeile >= 1) break;
        row -= r.zeile;
        if (seite.size() == 1 && code == 'M') {
            if (r.tfont > 0) row += memoLines(memoText(caseNote()));
            bottom = std::max(bottom, row);
            continue;
        }
        const RowTakes takes = rowTakes(r, rowValue(r));
        if (takes == RowTakes::Nothing) row += r.zeile;
        if (takes != RowTakes::Draws) continue;
        bottom = std::max(bottom, row);
        row = std::floor(row);
    }
    return bottom;
}

// A row below a repeated group, placed lower than the row before it, that comes below the
// page's body goes on a new page behind the continuation rows: the totals under a long list
// stay on paper and off the page's foot. The first such row below a group takes the rows
// after it along when they would not all fit on the page (`blockBottom`), so the totals
// are not torn apart.
void keepOnPage(SheetCanvas& c, const RowState& r, const Value& aBlatt, bool& blockAhead,
                const std::function<double()>& bottomOfBlock) {
    if (!r.belowGroup || r.zeile >= 0 || rowLimit() <= 0) return;
    if (blockAhead) {
        blockAhead = false;
        if (c.row <= rowLimit() && bottomOfBlock() > rowLimit()) continueOnNewPage(c, aBlatt);
    }
    if (c.row > rowLimit()) continueOnNewPage(c, aBlatt);
}

void drawMainRow(SheetCanvas& c, const RowState& r, const Value& value) {
    if (r.feld.isNil()) {
        FdrG(c, trimRight(r.text), r.tfont);
        return;
    }
    if (value.isChar() || value.isNum() || value.isDate()) {
        std::string label = trimRight(r.text);
        if (!label.empty() && !r.text.starts_with("&") && r.tfont > 0) FdrG(c, label, r.tfont);
        if (r.ffont <= 0) return;
        if (value.isChar()) FdrG(c, trimRight(value.str()), r.ffont);
        else if (value.isNum()) FdrG(c, trimRight(mainNumber(value)), r.ffont);
        else FdrG(c, dtoc(value.d()), r.ffont);
    }
}

void askTurnPage() {
    while (sheetConfirm("fertig?", "Formular umdrehen!") == xbp::XBPMB_RET_NO) {
    }
}

}  // namespace

void MemoDruck(SheetCanvas& c, const std::string& cString, int nTFont) {
    if (nTFont <= 0) return;
    const double col = c.col;
    const Value text = memoText(cString);
    const int lines = memoLines(text);
    for (int i = 1; i <= lines; ++i) {
        Args line{text, Value(60), Value(i), Value(4), Value(true)};
        Value l = Functions::call("MemoLine", line);
        c.row += 1;
        c.col = col;
        FdrG(c, trimRight(l.isChar() ? l.str() : std::string()), nTFont);
    }
}

void Blatt_Aufbau(SheetCanvas& c, const Value& aBlatt) {
    const Value oldPicture = vars::get("cPicture");
    PrivateFrame frame;
    declareLayoutVariables(frame);
    // A rendering records the page count of these rows afresh (at its end), so a record
    // left by rows rendered before never shows on these pages.
    if (c.segmentMode()) vars::assign("aSeitZ", Value::array());
    startLineRowNote();
    std::vector<Value> aRep;
    const bool followHeaders = textVarStartsWith("cZweiseitjn", "2");
    const size_t count = aBlatt.isArray() ? aBlatt.size() : 0;
    Value lastFeld;
    bool belowGroup = false;
    bool blockAhead = false;  // the rows below the last group printed are not placed yet
    for (size_t i = 0; i < count; ++i) {
        const Value row = aBlatt.arr()->items[i];
        vars::assign("aBlattZ", row);
        const std::string seite = rowStr(row, kSeite);
        const std::string na = rowStr(row, kNa);
        RowState r = readRow(c, row);
        vars::assign("cBereich", rowGet(row, kBereich));
        vars::assign("cFeld", r.feld);
        vars::assign("nFFont", Value(r.ffont));
        r.belowGroup = belowGroup;
        lastFeld = r.feld;

        const bool hiddenHeader = seite == "2" && !followHeaders;
        if (!isGroupCode(seite) && !hiddenHeader) moveTo(c, r.zeile, rowNum(row, kSpalte));

        const char code = upperOf(seite);
        if (seite.size() == 1 && code == 'S') {
            changePage(c);
            askTurnPage();
        } else if (seite.size() == 1 && code == 'B') {
            changePage(c);
        } else if (isGroupCode(seite)) {
            aRep.push_back(row);
        }

        if (seite == "R" || seite == "V") {
            if (groupPrints(seite, na)) {
                Value group = Value::array(aRep);
                const std::string area = trimBoth(rowStr(row, kBereich));
                double sum = RepDruck1G(c, group, na, area, numVar("nt"), seite, aBlatt);
                vars::assign("nZwiSumme", Value(sum));
                vars::assign("nS" + na, Value(sum));
                belowGroup = true;
                blockAhead = true;
            }
            aRep.clear();
        } else if (seite == "K") {
            Value group = Value::array(aRep);
            Value sums = RepDruck2G(c, group, na, trimBoth(rowStr(row, kBereich)), r.text, aBlatt);
            vars::assign("aZwiSumme", sums);
            vars::assign("aS" + na, sums);
            belowGroup = true;
            blockAhead = true;
            aRep.clear();
        } else if (seite.size() == 1 && code == 'M') {
            MemoDruck(c, caseNote(), r.tfont);
        } else if (!(seite == "r" || seite == "v" || seite == "k") && !hiddenHeader) {
            if (na.size() >= 1 && upperOf(na) == 'Z') {
                changePage(c);
                continue;
            }
            computeTotals();
            const Value value = rowValue(r);
            if (!r.feld.isNil()) lastFeld = value;
            const RowTakes takes = rowTakes(r, value);
            if (takes == RowTakes::Draws)
                keepOnPage(c, r, aBlatt, blockAhead,
                           [&] { return blockBottom(c, c.row, aBlatt, i + 1, followHeaders); });
            if (takes == RowTakes::Draws) drawMainRow(c, r, value);
            else if (takes == RowTakes::Nothing && r.zeile < 1) c.row += r.zeile;  // a relative row without value takes no line
        }
    }
    // The totals once more, so the result holds groups that end the sheet.
    computeTotals();
    if (count > 0 && c.segmentMode()) {
        const Value last = aBlatt.arr()->items[count - 1];
        if (rowStr(last, kPrompt).starts_with("Seitenn")) {
            const double pages = static_cast<double>(c.segments.isArray() ? c.segments.size() : 0) + 1;
            Value std = vars::get("cStandardFont");
            const double font = vars::exists("cStandardFont") && std.isChar() ? val(std.str())
                                                                              : val(rowStr(last, kNa));
            vars::assign("aSeitZ",
                         Value::array({Value(pages), Value::array({Value(c.col), Value(c.row)}), lastFeld,
                                       Value(font)}));
        }
    }
    vars::assign("cPicture", oldPicture);
}

}  // namespace zev::sheets

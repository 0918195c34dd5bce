#include "sheets/sheet_layout.h"

#include <cctype>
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

// A row below a repeated group, placed lower than the row before it, that comes below the
// page's body goes on a new page behind the continuation rows: the totals under a long list
// stay on paper and off the page's foot.
void keepOnPage(SheetCanvas& c, const RowState& r, const Value& aBlatt) {
    if (r.belowGroup && r.zeile < 0 && rowLimit() > 0 && c.row > rowLimit()) continueOnNewPage(c, aBlatt);
}

void drawMainRow(SheetCanvas& c, const RowState& r, Value& lastFeld, const Value& aBlatt) {
    if (r.feld.isNil()) {
        if (r.tfont <= 0) return;
        keepOnPage(c, r, aBlatt);
        FdrG(c, trimRight(r.text), r.tfont);
        return;
    }
    Value feld = resolveFeld(r.feld);
    lastFeld = feld;
    if (feld.isChar() || feld.isNum() || feld.isDate()) {
        std::string label = trimRight(r.text);
        const bool drawsLabel = !label.empty() && !r.text.starts_with("&") && r.tfont > 0;
        if (drawsLabel || r.ffont > 0) keepOnPage(c, r, aBlatt);
        if (drawsLabel) FdrG(c, label, r.tfont);
        if (r.ffont <= 0) return;
        if (feld.isChar()) FdrG(c, trimRight(feld.str()), r.ffont);
        else if (feld.isNum()) FdrG(c, trimRight(mainNumber(feld)), r.ffont);
        else FdrG(c, dtoc(feld.d()), r.ffont);
    } else if (feld.isNil()) {
        if (r.zeile < 1) c.row += r.zeile;  // a relative row without value takes no line
    }
}

void askTurnPage() {
    while (sheetConfirm("fertig?", "Formular umdrehen!") == xbp::XBPMB_RET_NO) {
    }
}

std::string caseNote() {
    rdd::WorkArea& best = rdd::workspace().area(1);
    if (!best.used()) return {};
    int pos = best.fieldPos("notiz");
    if (pos <= 0) return {};
    Value v = best.fieldGet(pos);
    return v.isChar() ? v.str() : std::string();
}

}  // namespace

void MemoDruck(SheetCanvas& c, const std::string& cString, int nTFont) {
    if (nTFont <= 0) return;
    const double col = c.col;
    Args hard{Value(cString)};
    Value text = Functions::call("HardCR", hard);
    Args count{text, Value(60), Value(4), Value(true)};
    const int lines = static_cast<int>(Functions::call("MLCount", count).n());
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
    std::vector<Value> aRep;
    const bool followHeaders = textVarStartsWith("cZweiseitjn", "2");
    const size_t count = aBlatt.isArray() ? aBlatt.size() : 0;
    Value lastFeld;
    bool belowGroup = false;
    for (size_t i = 0; i < count; ++i) {
        const Value row = aBlatt.arr()->items[i];
        vars::assign("aBlattZ", row);
        const std::string seite = rowStr(row, kSeite);
        const std::string na = rowStr(row, kNa);
        RowState r;
        r.text = rowStr(row, kText);
        if (c.convertsToAnsi()) r.text = convToAnsiCP(r.text);
        r.tfont = rowFont(row, kTFont);
        r.ffont = rowFont(row, kFFont);
        vars::assign("cBereich", rowGet(row, kBereich));
        r.feld = rowGet(row, kFeld);
        if (r.feld.isChar() && c.convertsToAnsi()) r.feld = Value(convToAnsiCP(r.feld.str()));
        vars::assign("cFeld", r.feld);
        vars::assign("nFFont", Value(r.ffont));
        r.zeile = rowNum(row, kZeile);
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
            if (!(na == "2" && !vars::get("lFremd").l())) {
                Value group = Value::array(aRep);
                const std::string area = trimBoth(rowStr(row, kBereich));
                double sum = RepDruck1G(c, group, na, area, numVar("nt"), seite, aBlatt);
                vars::assign("nZwiSumme", Value(sum));
                vars::assign("nS" + na, Value(sum));
                belowGroup = true;
            }
            aRep.clear();
        } else if (seite == "K") {
            Value group = Value::array(aRep);
            Value sums = RepDruck2G(c, group, na, trimBoth(rowStr(row, kBereich)), r.text, aBlatt);
            vars::assign("aZwiSumme", sums);
            vars::assign("aS" + na, sums);
            belowGroup = true;
            aRep.clear();
        } else if (seite.size() == 1 && code == 'M') {
            MemoDruck(c, caseNote(), r.tfont);
        } else if (!(seite == "r" || seite == "v" || seite == "k") && !hiddenHeader) {
            if (na.size() >= 1 && upperOf(na) == 'Z') {
                changePage(c);
                continue;
            }
            computeTotals();
            drawMainRow(c, r, lastFeld, aBlatt);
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

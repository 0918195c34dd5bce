#include "sheets/sheet_driver.h"

#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "sheets/area_eval.h"
#include "sheets/sheet_tables.h"
#include "sheets/sheet_variables.h"
#include "start/table_routines.h"

namespace zev::sheets {

using namespace zev::literals;

namespace {

constexpr double kStartRowPitch = 47;
constexpr double kStartColPitch = 25;

// The copies argument of each running driver (a preview may print another sheet).
std::vector<Value>& copiesArguments() {
    static std::vector<Value> stack;
    return stack;
}

rdd::WorkArea& sheetArea() { return rdd::workspace().area(kSheetArea); }

void selectSheetArea() { rdd::workspace().select(kSheetArea); }

double numVar(const char* name) {
    Value v = vars::get(name);
    return v.isNum() ? v.n() : v.isChar() ? val(v.str()) : 0.0;
}

// A setting text that is not empty replaces the number.
void takeIfGiven(const char* setting, const char* target) {
    Value v = vars::get(setting);
    if (v.isChar() && !trimBoth(v.str()).empty()) vars::assign(target, Value(val(v.str())));
}

// Step 3 and 4: the Windows record of the printer table (the last; a blank one appended when
// the table holds fewer than two).
void readPrinterTable(Value& aSchrift) {
    selectSheetArea();
    DBaufmachen("Drubef", {}, "S");
    rdd::WorkArea& a = sheetArea();
    a.goBottom();
    if (a.recNo() <= 1) {
        a.append();
    } else {
        a.rlock();  // guards only the read; a refused lock is ignored
    }
    PrinterRecord rec = readPrinterRecord(a, vars::get("cDrucker").isChar() ? vars::get("cDrucker").str() : "");
    aSchrift = fontList(rec);
    vars::assign("nPoffY", Value(rec.offsetY));
    vars::assign("nPoffX", Value(rec.offsetX));
    vars::assign("nPpZ", Value(rec.rowPitch));
    vars::assign("nPpS", Value(rec.colPitch));
    a.close();
    vars::assign("cDRnorm", Value(rec.fonts.empty() ? std::string() : rec.fonts.front()));
}

// Step 5: the parameter rows, each setting the variable its feld names.
void readParamRows(const std::string& cDatei, const Value& aParam) {
    std::string name = cDatei + "p";
    if (!tableExists(name)) return;
    selectSheetArea();
    DBaufmachen(name, {}, "S");
    rdd::WorkArea& a = sheetArea();
    for (a.goTop(); !a.eof(); a.skip(1)) {
        Value row = readSheetRow(a);
        vars::assign("nZei", rowGet(row, kZeile));
        vars::assign("nSpa", rowGet(row, kSpalte));
        std::string text = rowStr(row, kText);
        Value value = paramTextValue(text);
        std::string feld = rowStr(row, kFeld);
        if (isPlainName(feld)) vars::assign(trimBoth(feld), value);
        rowSet(row, kText, value);
        aParam.arr()->items.push_back(row);
    }
}

// Step 9 for a field row and a load-time expression: the row becomes a text row.
void becomeTextRow(const Value& row, const std::string& text, const std::string& feld) {
    rowSet(row, kNa, Value("t"));
    rowSet(row, kText, Value(text));
    rowSet(row, kTFont, rowGet(row, kFFont));
    rowSet(row, kFFont, Value(0));
    rowSet(row, kBereich, Value(""));
    rowSet(row, kFeld, Value(feld));
}

void resolveFieldRow(const Value& row) {
    vars::assign("cB", rowGet(row, kBereich));
    vars::assign("cF", rowGet(row, kFeld));
    std::string cB = trimBoth(rowStr(row, kBereich));
    std::string cF = rowStr(row, kFeld);
    Value xF = evalInArea(cB, cF);
    vars::assign("xF", xF);
    std::string text;
    if (!valueAsText(xF, text)) text = cF;
    becomeTextRow(row, text, "");
}

void resolveLoadExpression(const Value& row) {
    std::string cF = rowStr(row, kFeld);
    vars::assign("cF", Value(cF));
    Value xF = cF.empty() ? Value() : evalSheetExpr(cF);
    vars::assign("xF", xF);
    if (xF.isNil()) {
        // Without a value now, the layout evaluates it later.
        rowSet(row, kNa, Value("t"));
        rowSet(row, kText, Value(""));
        rowSet(row, kFeld, Value("&(" + cF + ")"));
        return;
    }
    std::string text;
    if (!valueAsText(xF, text)) text = cF;
    size_t assignAt = cF.find(":=");
    becomeTextRow(row, text, assignAt == std::string::npos ? std::string() : cF.substr(0, assignAt));
}

bool startsWithLetter(const std::string& s, char c) { return !s.empty() && (s[0] == c); }

// Steps 8 and 9 for one row.
void resolveRow(const Value& row) {
    vars::assign("nZei", rowGet(row, kZeile));
    vars::assign("nSpa", rowGet(row, kSpalte));
    Value lpt = vars::get("cLPTSCR");
    if (lpt.isChar() && lpt.str().starts_with("B")) {
        double area = val(rowStr(row, kBereich));
        if (area > 10) rowSet(row, kBereich, Value(strN(area - 10, 2, 0)));
    }
    std::string na = rowStr(row, kNa);
    std::string seite = rowStr(row, kSeite);
    if (startsWithLetter(na, 'f')) {
        resolveFieldRow(row);
    } else if (startsWithLetter(na, 'v') && rowStr(row, kBereich).starts_with("v") && seite != "v" &&
               seite != "V") {
        resolveLoadExpression(row);
    }
}

void readSheetRows(const std::string& cDatei, const Value& aBlatt) {
    selectSheetArea();
    DBaufmachen(cDatei, {}, "S");
    rdd::WorkArea& a = sheetArea();
    vars::assign("nA", Value(a.alias()));
    for (a.goTop(); !a.eof(); a.skip(1)) {
        Value row = readSheetRow(a);
        resolveRow(row);
        aBlatt.arr()->items.push_back(row);
    }
}

// Restores what the driver changed outside its variables, on every way out.
class DriverExit {
public:
    DriverExit() : area_(rdd::workspace().currentArea()) {
        rdd::workspace().area(area_).notifier().suspend();
    }
    ~DriverExit() {
        rdd::workspace().select(area_);
        rdd::workspace().area(area_).notifier().resume();
        vars::assign("cLPTSCR", Value("S"));
    }

private:
    int area_;
};

class CopiesArgument {
public:
    explicit CopiesArgument(const Value& n) { copiesArguments().push_back(n); }
    ~CopiesArgument() { copiesArguments().pop_back(); }
};

std::string argStr(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }

}  // namespace

std::string missingSheetText(const std::string& cDatei) { return "Formular \"" + cDatei + "\" nicht gefunden."; }

std::string missingPrinterTableText() { return "Druckertabelle drubef nicht gefunden."; }

void deriveSheetSettings() {
    vars::assign("nt", Value(numVar("cNt")));
    Value cAnz = vars::get("cAnz");
    if (cAnz.isChar() && !trimBoth(cAnz.str()).empty()) {
        vars::assign("nAnz", Value(val(cAnz.str())));
    } else if (!copiesArguments().empty() && copiesArguments().back().isNum()) {
        vars::assign("nAnz", copiesArguments().back());
    }
    takeIfGiven("cPoffX", "nPoffX");
    takeIfGiven("cPoffY", "nPoffY");
    takeIfGiven("cPpS", "nPpS");
    takeIfGiven("cPpZ", "nPpZ");
    if (numVar("nPpZ") == 0) vars::assign("nPpZ", Value(kStartRowPitch));
    if (numVar("nPpS") == 0) vars::assign("nPpS", Value(kStartColPitch));
}

Value BlattDRG(Args& a) {
    std::string cDatei = trimBoth(argStr(a, 0));
    Value oDlg1 = a[2];
    std::string cCP = argStr(a, 6);
    PrivateFrame frame;
    declareSheetVariables(frame);
    std::string mode = argStr(a, 5);
    vars::assign("cLPTSCR", Value(mode.empty() ? std::string("P") : mode));
    CopiesArgument copies(a[7]);
    Value aSchrift = Value::array();
    Value aParam = Value::array();
    Value aBlatt = Value::array();
    Value result;
    {
        DriverExit exit;
        bool sheetThere = tableExists(cDatei);
        bool printerTableThere = tableExists("Drubef");
        if (!sheetThere || !printerTableThere) {
            xbp::MsgBox(!sheetThere ? missingSheetText(cDatei) : missingPrinterTableText());
            return Value();
        }
        readPrinterTable(aSchrift);
        readParamRows(cDatei, aParam);
        deriveSheetSettings();
        a.set(8, vars::get("nt"));
        readSheetRows(cDatei, aBlatt);
        sumNumericInputs();
        if (Functions::exists("BPreview")) {
            Args preview{aBlatt, oDlg1, Value(cCP), aSchrift, aParam};
            Functions::call("BPreview", preview);
        }
        a.set(8, vars::get("nt"));
        if (aBlatt.size() == 0) {
            sheetArea().close();
            return Value();
        }
        Args job{aBlatt, oDlg1, Value(cCP), aSchrift};
        Value total = Functions::call("BlattDruck", job);
        vars::assign("nGS", total);
        result = vars::get("nGS");
    }
    return result;
}

}  // namespace zev::sheets

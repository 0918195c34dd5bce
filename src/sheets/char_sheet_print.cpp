#include "sheets/char_sheet_print.h"

#include <cmath>
#include <vector>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/dev/devices.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "sheets/classic_groups.h"
#include "sheets/escape_helpers.h"
#include "sheets/kinship.h"
#include "sheets/print_layer.h"
#include "sheets/sheet_driver.h"
#include "sheets/sheet_tables.h"
#include "sheets/sheet_totals.h"
#include "sheets/value_entry.h"
#include "start/sage.h"
#include "start/table_routines.h"

namespace zev::sheets {

using namespace zev::literals;

namespace {

dev::Devices& devices() { return dev::Devices::instance(); }

std::string argStr(const Args& a, size_t i) { return a[i].isChar() ? a[i].str() : std::string(); }

std::string textVar(const char* name) {
    const Value v = vars::get(name);
    return v.isChar() ? v.str() : std::string();
}

double numVar(const char* name) {
    const Value v = vars::get(name);
    return v.isNum() ? v.n() : v.isChar() ? val(v.str()) : 0.0;
}

// The variables of one print; the totals are assigned, so a caller's nGS receives the total.
void declarePrintVariables(PrivateFrame& f, int oldArea) {
    f.declare("nOldArea", Value(oldArea));
    for (const char* n : {"aSchrift", "aBlatt", "aBlattZ", "aRep", "aSeite", "aNa", "aPrompt", "aText", "aTFont",
                          "aBereich", "aFeld", "aFFont", "aZei", "aSpa"})
        f.declare(n, Value::array({}));
    for (const char* n : {"cSeite", "cNa", "cPrompt", "cText", "nTFont", "cBereich", "cFeld", "nFFont", "nZei",
                          "nSpa", "cB", "cF"})
        f.declare(n);
    for (const char* n : {"nMSum", "nGSV", "nMSumh", "nGSVh"}) f.declare(n, Value(0));
    for (const char* n : {"nGS", "nS1", "nS2", "nS3", "nS4", "nS5", "nGSA", "nGSN", "nGRSA", "nGRS", "nSv",
                          "nGRSV", "nGSh", "nS1h", "nS2h", "nS3h", "nS4h", "nS5h", "nGSAh", "nGSNh", "nGRSAh",
                          "nGRSh", "nSvh", "nGRSVh"})
        vars::assign(n, Value(0));
    f.declare("nF", vars::get("xFaktor"));
    for (int i = 11; i <= 30; ++i) f.declare("i" + std::to_string(i), Value("0"));
    f.declare("nSeitNr", Value(1));  // the page of the copy, for the sheet's page-count rows
    f.declare("nISum", Value(0));
    f.declare("cISum", Value("0"));
    f.declare("cNt", Value("0"));
    f.declare("cAnz", Value("1"));
    f.declare("cMwstjn", Value("n"));
    f.declare("cHgwjn", Value("n"));
    f.declare("cZweiseitjn", Value("n"));
    f.declare("cFremd", Value("In Ihrem Namen und für Ihre Rechnung vorgelegt:"_cp));
    f.declare("lFremd", Value(false));
    f.declare("cZwi", Value("Im Rechnungsbetrag ist die gesetzliche Mehrwertsteuer"));
    f.declare("cHgw", Value("(Dieser Betrag entspricht"));
    f.declare("cKlzu", Value(".)"));
    rdd::WorkArea& best = rdd::workspace().area(1);
    const int pos = best.used() ? best.fieldPos("auftrnr") : 0;
    const Value order = pos > 0 ? best.fieldGet(pos) : Value(0);
    f.declare("cAuf", Value(strN(order.isNum() ? order.n() : 0, 6, 0)));
}

rdd::WorkArea& sheetArea() { return rdd::workspace().area(kSheetArea); }

// The first record of the printer table: font escapes, offsets and pitches.
void readPrinterTable() {
    rdd::workspace().select(kSheetArea);
    DBaufmachen("Drubef", {}, "S");
    const PrinterRecord rec = readPrinterRecord(sheetArea(), textVar("cDrucker"));
    vars::assign("aSchrift", fontList(rec));
    vars::assign("nPoffY", Value(rec.offsetY));
    vars::assign("nPoffX", Value(rec.offsetX));
    vars::assign("nPpZ", Value(rec.rowPitch));
    vars::assign("nPpS", Value(rec.colPitch));
    vars::assign("cDRnorm", Value(rec.fonts.empty() ? std::string() : rec.fonts.front()));
    sheetArea().close();
}

// Reads a sheet or parameter table into `aBlatt`; `keep` decides for each row.
template <class Keep>
void readRows(const std::string& table, const Value& aBlatt, Keep keep) {
    rdd::workspace().select(kSheetArea);
    DBaufmachen(table, {}, "S");
    rdd::WorkArea& a = sheetArea();
    for (a.goTop(); !a.eof(); a.skip(1)) {
        Value row = readSheetRow(a);
        if (keep(row)) aBlatt.arr()->items.push_back(row);
    }
}

// The parameter rows: "&" texts evaluated now, the dialog, then each row sets the variable
// its feld names. False when the user cancelled.
bool readParameters(const std::string& cDatei, const Value& oDlg) {
    const Value aBlatt = vars::get("aBlatt");
    const std::string table = cDatei + "p";
    if (!tableExists(table)) return true;
    readRows(table, aBlatt, [](const Value& row) {
        const std::string text = rowStr(row, kText);
        rowSet(row, kText, text.starts_with("&") ? paramTextValue(text) : Value(trimRight(text)));
        return true;
    });
    bool cancelled = false;
    BSEingabe(aBlatt, oDlg, &cancelled);
    if (cancelled) return false;
    const Value aText = vars::get("aText");
    const Value aFeld = vars::get("aFeld");
    for (const Value& row : aBlatt.arr()->items) {
        const Value text = rowGet(row, kText);
        const Value feld = rowGet(row, kFeld);
        aText.arr()->items.push_back(text);
        aFeld.arr()->items.push_back(feld);
        // Only a plain name is a variable; a field reference or an expression sets nothing.
        if (feld.isChar() && isPlainName(feld.str()))
            vars::assign(trimBoth(feld.str()), text.isChar() ? Value(trimRight(text.str())) : text);
    }
    aBlatt.arr()->items.clear();
    return true;
}

bool exactlyN(const char* setting) { return upper(textVar(setting)) == "N"; }

// The sheet rows, without the VAT and currency-equivalent sentences when they are switched off.
void readSheet(const std::string& cDatei) {
    const bool noVat = exactlyN("cMwstjn");
    const bool noEquiv = exactlyN("cHgwjn");
    readRows(cDatei, vars::get("aBlatt"), [&](const Value& row) {
        const std::string na = upper(rowStr(row, kNa));
        return !(noVat && na == "M") && !(noEquiv && na == "H");
    });
}

void sumNumericInputs() {
    double sum = 0;
    for (int i = 11; i <= 30; ++i) sum += numVar(("i" + std::to_string(i)).c_str());
    vars::assign("nISum", Value(sum));
    vars::assign("cISum", Value(strN(sum, 8, 2)));
}

bool toAnsi(const std::string& cCP) { return cCP.starts_with("A"); }

// A row's text and character feld in the output code page.
Value converted(const Value& v, bool ansi) { return ansi && v.isChar() ? Value(convToAnsiCP(v.str())) : v; }

bool pelskex() { return macro::appName() == "PELSKEX.EXE"; }

std::string pictureText(double n) {
    return trimRight(transformN(n, 10, 2, textVar("cPicture")));
}

// The escape string of a font slot; nothing for a slot outside 1 to 7.
bool fontSlot(double n, std::string& out) {
    if (n < 1 || n > 7) return false;
    const Value aSchrift = vars::get("aSchrift");
    const Value slot = aSchrift.isArray() ? aSchrift.at(static_cast<size_t>(n)) : Value();
    out = slot.isChar() ? slot.str() : std::string();
    return true;
}

void printIn(double font, const std::string& text) {
    std::string escape;
    if (fontSlot(font, escape)) Fdr_(text, escape);
}

// The row variables the sheet's expressions see.
void setRowVariables(const Value& row, const Value& text, const Value& feld) {
    vars::assign("aBlattZ", row);
    static const char* const names[] = {"cSeite", "cNa", "cPrompt", "cText", "nTFont",
                                        "cBereich", "cFeld", "nFFont", "nZei", "nSpa"};
    for (size_t c = 0; c < kRowSize; ++c) vars::assign(names[c], row.at(c + 1));
    vars::assign("cText", text);
    vars::assign("cFeld", feld);
}

// A rule ("%" or "|" and a length) is drawn only on the Windows path.
bool isRule(const std::string& s) { return s.starts_with("%") || s.starts_with("|"); }

// The character printer has no rules: a rule row prints nothing, and the head stands where
// the Windows path leaves the position after a rule (its whole row, its column), so the
// rows after it keep their spacing.
void leaveOutRule(double r, double c) { devices().setPrc(std::trunc(r), c); }

// One row of the print pass at (row, col): the text in font tfont, then the value in ffont.
void printRow(const Value& row, const Value& textV, Value feld, double r, double c) {
    const double tfont = rowNum(row, kTFont);
    const double ffont = rowNum(row, kFFont);
    const std::string text = trimRight(textV.isChar() ? textV.str() : std::string());
    if (isRule(text)) return leaveOutRule(r, c);
    if (feld.isNil()) {
        ZS_(r, c);
        if (tfont > 0) printIn(tfont, text);
        return;
    }
    if (feld.isChar() && feld.str().starts_with("&")) {
        feld = evalSheetExpr(feld.str().substr(1));
        if (feld.isNum()) feld = Value(pelskex() ? pictureText(feld.n()) : strN(feld.n(), 8, 2));
    }
    if (!(feld.isChar() || feld.isNum() || feld.isDate())) return;
    if (feld.isChar() && isRule(feld.str())) return leaveOutRule(r, c);
    ZS_(r, c);
    if (!text.empty() && !text.starts_with("&") && tfont > 0) printIn(tfont, text);
    if (ffont <= 0) return;
    if (feld.isChar())
        printIn(ffont, trimRight(feld.str()));
    else if (feld.isNum())
        printIn(ffont, trimRight(pelskex() ? pictureText(feld.n()) : strDefault(feld.n(), feld.width(), feld.dec())));
    else
        printIn(ffont, dtoc(feld.d()));
}

// A page break inside a copy; the page number counts on, so that the sheet's page-count
// expressions work here too.
void nextPage() {
    NeueSeite();
    vars::assign("nSeitNr", Value(numVar("nSeitNr") + 1));
}

// A turned page: the user turns the paper over and says when it is done.
void turnPage() {
    nextPage();
    while (xbp::ConfirmBox(xbp::partOf(vars::get("oCB")), "fertig?", "Formular umdrehen!", xbp::XBPMB_YESNO,
                           xbp::XBPMB_QUESTION) != xbp::XBPMB_RET_YES) {
    }
}

// One copy of the sheet.
void printCopy(const std::string& cCP, double nt) {
    const bool ansi = toAnsi(cCP);
    const Value aRep = vars::get("aRep");
    devices().setPrc(0, 0);
    vars::assign("nSeitNr", Value(1));
    for (const Value& row : vars::get("aBlatt").arr()->items) {
        const Value text = converted(rowGet(row, kText), ansi);
        const Value feld = converted(rowGet(row, kFeld), ansi);
        setRowVariables(row, text, feld);
        const double zeile = rowNum(row, kZeile);
        const double spalte = rowNum(row, kSpalte);
        const double r = zeile < 1 ? devices().prow() - zeile : zeile;
        vars::assign("nSpaalt", Value(devices().pcol()));
        const double c = spalte < 1 ? devices().pcol() - spalte : spalte;
        const std::string seite = rowStr(row, kSeite);
        const std::string page = upper(seite);
        if (page.starts_with("S")) turnPage();
        else if (page.starts_with("B")) nextPage();
        else if (page == "R" || page == "V") aRep.arr()->items.push_back(row);
        if (seite.starts_with("R") || seite.starts_with("V")) {
            const std::string na = rowStr(row, kNa);
            const double sum = RepDruck1(aRep, na, trimBoth(rowStr(row, kBereich)), cCP, nt, seite);
            vars::assign("nZwiSumme", Value(sum));
            vars::assign("nS" + trimRight(na), Value(sum));
            aRep.arr()->items.clear();
            continue;
        }
        if (page == "R" || page == "V") continue;  // template rows are only collected
        if (seite.starts_with("2") && !textVar("cZweiseitjn").starts_with("2")) continue;
        if (upper(rowStr(row, kNa)).starts_with("Z")) {
            nextPage();
            continue;
        }
        computeTotals();
        printRow(row, text, feld, r, c);
    }
    NeueSeite();
}

// The list pass: every row as text and value at its row and column, into "blattdr.txt".
void listRows(const std::string& cCP) {
    const bool ansi = toAnsi(cCP);
    Drucker_anW(2);
    devices().setPrintTarget("blattdr.txt");
    for (const Value& row : vars::get("aBlatt").arr()->items) {
        const Value textV = converted(rowGet(row, kText), ansi);
        const Value feld = converted(rowGet(row, kFeld), ansi);
        const std::string text = textV.isChar() ? textV.str() : std::string();
        const double spalte = rowNum(row, kSpalte);
        const Value r = rowGet(row, kZeile);
        const Value c = spalte < 0 ? Value(devices().pcol()) : rowGet(row, kSpalte);
        if (feld.isNil())
            Sage(r, c, Value(text));
        else if (feld.isChar())
            Sage(r, c, Value(text + " " + feld.str()));
        else if (feld.isNum())
            Sage(r, c, Value(text + " " + strDefault(feld.n(), feld.width(), feld.dec())));
        else if (feld.isDate())
            Sage(r, c, Value(text + " " + dtoc(feld.d())));
    }
}

// Puts the work areas back at the end of a print or a cancel.
struct AreaRestore {
    int oldArea;
    ~AreaRestore() {
        rdd::workspace().area(kSheetArea).close();
        rdd::workspace().select(oldArea);
    }
};

}  // namespace

Value BlattDR_(Args& a) {
    const std::string cDatei = trimRight(argStr(a, 0));
    const Value oDlg = a[2];
    const std::string mode = argStr(a, 5);
    const std::string cCP = argStr(a, 6);
    const int oldArea = rdd::workspace().currentArea();
    if (!tableExists("Drubef")) {
        xbp::MsgBox(missingPrinterTableText());
        return Value();
    }
    if (!tableExists(cDatei)) {
        xbp::MsgBox(missingSheetText(cDatei));
        return Value();
    }
    PrivateFrame frame;
    declarePrintVariables(frame, oldArea);
    AreaRestore restore{oldArea};
    readPrinterTable();
    rdd::WorkArea& best = rdd::workspace().area(1);
    if (upper(best.alias()).starts_with("BEST")) {
        const int pos = best.fieldPos("ansp_bez");
        const Value rel = pos > 0 ? best.fieldGet(pos) : Value("");
        Verwum(rel.isChar() ? rel.str() : std::string());
    }
    if (!readParameters(cDatei, oDlg)) return Value();
    const double nt = numVar("cNt");
    const double copies = numVar("cAnz");
    a.set(8, Value(nt));
    a.set(7, Value(copies));

    readSheet(cDatei);
    bool cancelled = false;
    BSEingabe(vars::get("aBlatt"), oDlg, &cancelled);
    if (cancelled) return Value();
    sumNumericInputs();

    if (mode.starts_with("S")) {
        listRows(cCP);
    } else {
        Drucker_anW(1);
        devices().setPrintTarget(textVar("cLPT"));
        for (double n = copies - 1; n >= 0; --n) printCopy(cCP, nt);
        computeTotals();  // a sheet that ends with a group returns its whole total
    }
    devices().setPrintTarget(textVar("cLPT"));
    Drucker_aus();
    const Value nGS = vars::get("nGS");
    return nGS.isNum() ? nGS : Value(0);
}

}  // namespace zev::sheets

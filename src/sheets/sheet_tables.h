// The sheet formats: a SheetTable (rows of a printable form), its optional SheetParamTable
// (the sheet's name followed by "p": print settings and variable texts) and the printer table
// `drubef` (seven font slots per printer family, offsets and pitches). Rows are read in record
// order into sheet rows: arrays of the ten values seite, na, prompt, text, tfont, bereich,
// feld, ffont, zeile, spalte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/work_area.h"
#include "platform/rt/value.h"

namespace zev::sheets {

// Positions of the values in a sheet row (1-based, as the evaluator indexes arrays).
enum SheetCol : size_t {
    kSeite = 1, kNa, kPrompt, kText, kTFont, kBereich, kFeld, kFFont, kZeile, kSpalte
};
constexpr size_t kRowSize = 10;
// The work area of the sheet tables while a sheet is read and printed.
constexpr int kSheetArea = 20;

// Element access on a sheet row; a row too short or a value of another type gives the
// empty value of the asked type.
Value rowGet(const Value& row, SheetCol c);
void rowSet(const Value& row, SheetCol c, const Value& v);
std::string rowStr(const Value& row, SheetCol c);
double rowNum(const Value& row, SheetCol c);
// A new row of ten values.
Value makeRow(std::vector<Value> values);

// Trailing blanks removed (the only trimming of these formats).
std::string trimRight(std::string_view s);
// Leading and trailing blanks removed.
std::string trimBoth(std::string_view s);

// The current record of a SheetTable or SheetParamTable as a sheet row: seite, na, prompt
// and feld trimmed; text and bereich as stored; the numbers as numbers.
Value readSheetRow(rdd::WorkArea& area);

// The table file (base name, resolved in the working directory without regard to case, the
// exact name first) exists.
bool tableExists(std::string_view name);

// The Windows or character record of the printer table for a printer family: `cDrucker`
// beginning with "HP" (upper-cased) selects the hp fields, anything else the ep fields.
struct PrinterRecord {
    std::vector<std::string> fonts;  // slots 1 to 7, trailing blanks removed
    double offsetY = 0, offsetX = 0, rowPitch = 0, colPitch = 0;
};
PrinterRecord readPrinterRecord(rdd::WorkArea& area, std::string_view cDrucker);
// The font list `aSchrift` of a printer record.
Value fontList(const PrinterRecord& rec);

// A feld value that names a variable: trimmed, a plain name (letter or "_" first, then
// letters, digits, "_"). Field references and expressions name nothing.
bool isPlainName(std::string_view feld);

// The value of a parameter row's text: "&" followed by an expression is evaluated
// (characters 2 to 70, trimmed); any other text is taken unchanged.
Value paramTextValue(const std::string& text);

// A value as sheet text: a text unchanged, a number by its default string form (a field
// keeps its width and decimals), a date in the date format. False for other types.
bool valueAsText(const Value& v, std::string& out);

// Evaluates a sheet expression. An error goes to the program's error handler: ending the
// program ends it there, going on gives the handler's value (NIL), so the print goes on.
Value evalSheetExpr(std::string_view text);

}  // namespace zev::sheets

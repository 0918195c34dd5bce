// Repeated line groups and list groups (`RepDruck1G`) and the continuation rows of an
// overflowing page (`Kopf2`).
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "sheets/sheet_canvas.h"

namespace zev::sheets {

// Prints the template rows `aRep` (closing row last) once for every detail record of the
// current case in work area `cArea`: for a line group (`cRAV` "R") only the invoice lines of
// kind `cNa` on invoice `nt`, adding their VAT to `nMSum` and noting outside-service lines in
// `lFremd`; for a list group every record. A row below the page's body continues on a
// new page behind a subtotal and before a carry-forward line (`pageFull`). Returns the sum of every number the rows yielded.
double RepDruck1G(SheetCanvas& c, const Value& aRep, const std::string& cNa, const std::string& cArea,
                  double nt, const std::string& cRAV, const Value& aBlatt);

// Prints the continuation rows (page code "2") of `aBlatt` from row 0; their page-break row
// changes the page.
void Kopf2(SheetCanvas& c, const Value& aBlatt);

// Draws a template row's value and returns the number it adds (0 for other types).
// `dateSeen` is set when the value is a date.
double drawTemplateValue(SheetCanvas& c, const Value& row, const Value& value, bool* dateSeen = nullptr);

// The last row of a page's body (`cZeiMax`, 0 when the sheet sets none).
double rowLimit();
// Whether a variable is the row limit (`cZeiMax`, the name compared without regard to case).
bool isRowLimitName(const std::string& name);
// The smallest row limit with which every page of the sheet holds its head and a line: the
// row of the first group line of the last layout of the sheet (its head above it) and the row
// of a line continued on a new page, two rows below the carry-forward line that follows the
// continuation rows (page code "2") of `aBlatt`.
int smallestRowLimit(const Value& aBlatt);
// A layout notes the row of its first group line, as it comes before any page overflow.
void startLineRowNote();
void noteLineRow(double row);

// Whether a row of group `key` at `row` lies below the page's body: every group breaks at the
// sheet's row limit; section "1" also without one (every row then starts a page).
bool pageFull(const std::string& key, double row);

// Ends the page with the continuation rows and goes on two rows below them, in the column
// the position had.
void continueOnNewPage(SheetCanvas& c, const Value& aBlatt);

}  // namespace zev::sheets

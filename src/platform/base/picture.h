// The picture language of Transform() and of the GET edit buffer:
// "[@functions][ template]". The function part starts with '@' and ends at the first blank
// or Tab; the template is everything after that blank. Function letters ignore case.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/dates.h"

namespace zev {

struct Picture {
    std::string functions;  // the function letters, upper-cased, without '@' ("S10" kept)
    std::string templ;      // the template
    int scrollWidth = 0;    // @S<n>; 0 when absent
    bool fUpper = false;       // @!  upper-case letters
    bool fB = false;           // @B  left-justify
    bool fC = false;           // @C  " CR" after positive numbers
    bool fX = false;           // @X  " DB" after negative numbers, no sign
    bool fParen = false;       // @(  negative numbers in parentheses, '(' in the first position
    bool fParenRight = false;  // @)  negative numbers in parentheses, '(' before the first digit
    bool fD = false;           // @D  the SET DATE format
    bool fE = false;           // @E  European: numbers with decimal comma, dates day first
    bool fR = false;           // @R  template literals are inserted
    bool fZ = false;           // @Z  zero (or any C/D/L value) shown as blanks
    bool fK = false;           // @K  the first typed key clears the edit buffer
    bool fA = false;           // @A  letters only (not enforced, as in the classic runtime)

    static Picture parse(std::string_view pic);
    bool hasTemplate() const { return !templ.empty(); }
};

// Transform() per value type. `width`/`dec` of a number are its display attributes as for
// strDefault(), used when the picture has no template. Template '.' and ',' show the
// separators of the settings (decimalPoint, thousandsSep); under @E the European ones
// (',' and '.') whatever the settings.
std::string transformC(std::string_view value, std::string_view pic);
std::string transformN(double v, int width, int dec, std::string_view pic);
std::string transformD(DayNum d, std::string_view pic);
std::string transformL(bool b, std::string_view pic);

// The characters a number's template '.' and ',' show under this picture.
char pictureDecimalChar(const Picture& p);
char pictureThousandsChar(const Picture& p);

// Default GET templates: the current date format with its letters as '9' ("99.99.9999"),
// and "9999999999.99" style for a number of whole width `width` and `dec` decimals.
std::string dateTemplate();
std::string numericTemplate(int width, int dec);

// GET edit buffer rules. valueType is 'C', 'N', 'D' or 'L'; templChar 0 means "no template
// at this position" (a C value without template, the positions past a short template).
// A D value also edits at the letters D, M, Y (either case) of templates like "DD.MM.YYYY".
bool isEditablePos(char templChar, char valueType);
// Does the template position take the typed character c? ('.'/',' in a number are the
// jump to the decimal position and not taken here.)
bool pictureAccepts(char templChar, char valueType, unsigned char c);
// The character stored for an accepted c: upper-cased under '!', @! (fUpper), 'Y' and L values.
char pictureStoreChar(char templChar, char valueType, bool fUpper, unsigned char c);

}  // namespace zev

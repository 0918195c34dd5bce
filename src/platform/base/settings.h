// The run-time SET values of the classic runtime, one instance for the program.
#pragma once

#include <string>
#include <string_view>

namespace zev {

struct RtSettings {
    bool exact = false;
    int decimals = 2;
    bool fixed = false;
    // Date format as installed: letters d, m, y (either case) stand for the date's digits.
    std::string dateFormat = "mm/dd/yy";
    bool century = false;
    int epoch = 1900;
    bool softSeek = false;
    bool deleted = false;
    bool exclusive = true;
    bool bell = false;
    bool confirm = false;
    bool insertMode = false;
    // Separators that Transform() shows for the template's '.' and ',' (the locale).
    char decimalPoint = '.';
    char thousandsSep = ',';
    std::string currency = "$";
};

RtSettings& settings();
// Back to the start-up defaults (for tests).
void resetSettings();

// SET DATE FORMAT: installs any format; the century flag follows (four or more 'y').
void setDateFormat(std::string fmt);
// SET CENTURY: rewrites the year part of the current format (yy <-> yyyy).
void setCentury(bool on);
// SET DATE AMERICAN/ANSI/BRITISH/FRENCH/GERMAN/ITALIAN/JAPAN/USA (any case), keeping the
// century setting. Returns false and changes nothing for an unknown name.
bool setDateFormatByName(std::string_view name);

}  // namespace zev

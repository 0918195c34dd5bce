// One row of a mask table (S_*.dbf) and the rules that depend on the row alone: its code,
// whether it lies in a form's range, and how the first area row styles the drawing area.
#pragma once

#include <optional>
#include <string>

namespace zev::masks {

// FIELD_TYPE of a row; case-sensitive ("S" a column, "s" an editable column).
enum class RowCode {
    Area,          // A
    Browse,        // B
    Column,        // S
    EditColumn,    // s
    GroupBox,      // G
    Text,          // T
    Button,        // P
    Memo,          // M
    Get,           // C, N, D, L
    LeaveMacro,    // k
    EditSwitch,    // e
    Other          // anything else ("U" included): the screen builder builds nothing
};

RowCode rowCodeOf(const std::string& fieldType);

struct MaskRow {
    int recNo = 0;
    double fieldPos = 0;
    std::string fieldType;  // trimmed
    std::string fieldName;  // trimmed
    double fieldLen = 0;
    double fieldDec = 0;
    std::string text;       // trimmed
    std::string zahlForm;   // trimmed
    bool tabStop = false;
    double spaT = 0, zeiT = 0, brT = 0, hoT = 0;
    double spaF = 0, zeiF = 0, brF = 0, hoF = 0;

    RowCode code() const { return rowCodeOf(fieldType); }
};

// A form builds the rows with nAnf < FIELD_POS <= nEnd: the row on the lower bound never.
inline bool inRange(double fieldPos, double nAnf, double nEnd) {
    return fieldPos > nAnf && fieldPos <= nEnd;
}

// Reads the current record of the current work area as a mask row (fields by name; a
// missing field leaves its default).
MaskRow readCurrentRow();

// How the first area row of a form styles the drawing area.
struct AreaStyle {
    int foreground = 1;
    int background = -34;
    std::optional<int> bitmap;  // bitmap resource number, in place of the background colour
    bool operator==(const AreaStyle&) const = default;
};

// From the row's ZAHL_FORM ("7.15", "1005.02", ...) and the global setting cFarbeBG
// ("0" gives the defaults whatever the row says).
AreaStyle areaStyle(const std::string& zahlForm, const std::string& cFarbeBG);

}  // namespace zev::masks

// Colours and fonts of window parts: palette colours 0-15 and the negative system colours
// through one table; fonts by compound name ("8.Arial", "10.ARIAL FETT", "8.Arial kursiv").
#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QFont>

namespace zev::xbp {

// System colours the screens use.
enum XbpSysColor : int {
    XBPSYSCLR_BLACK = -1,
    XBPSYSCLR_WHITE = -2,
    XBPSYSCLR_3DFACE = -34,
    XBPSYSCLR_ENTRYFIELD = -47,
    XBPSYSCLR_TRANSPARENT = -255,
};

// The screen colour of a colour number. Transparent answers an invalid-alpha colour.
QColor windowColor(int colorNumber);
bool isTransparentColor(int colorNumber);

struct FontSpec {
    double points = 0;   // nominal size; 0 when the name has none
    std::string face;    // as written, trimmed
    bool bold = false;   // "FETT" (any case)
    bool italic = false; // a word beginning with "KURS" (any case)
};
// Splits "size.FACE [FETT] [KURSIV]".
FontSpec parseCompoundName(std::string_view name);
// The installed family for a face: Arial/Helv -> Liberation Sans, Courier New -> Liberation
// Mono, Times New Roman -> Liberation Serif; other faces as written.
std::string fontFamily(std::string_view face);
// The Qt font of a compound name; pixel size from the points at 96 dpi so that screens
// designed in pixels look the same on every display.
QFont compoundFont(std::string_view name);
// The program's default window font ("8.Arial").
QFont defaultFont();

}  // namespace zev::xbp

// Basic values of the drawing layer: points and rectangles in page units of a presentation
// space (origin lower left, y upward, fractions allowed), the attribute sets and the drawn
// items that devices render, segments keep and the recorder logs.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/xbp/look.h"

class QImage;

namespace zev::gra {

// Page units: 0.1 mm (the unit of every sheet and printout of the program) or device pixels
// (the default).
enum Unit : int { GRA_PU_PIXEL = 1, GRA_PU_LOMETRIC = 12 };

// Draw modes of a presentation space.
enum DrawMode : int { GRA_DM_DRAW = 1, GRA_DM_RETAIN = 2, GRA_DM_DRAWANDRETAIN = 3 };

// Box fill modes.
enum FillMode : int { GRA_OUTLINE = 1, GRA_FILL = 2, GRA_OUTLINEFILL = 3 };

// Palette colours (negative numbers are system colours, see palette.h).
enum Color : int {
    GRA_CLR_WHITE = -2, GRA_CLR_BLACK = -1, GRA_CLR_BACKGROUND = 0, GRA_CLR_BLUE = 1,
    GRA_CLR_RED = 2, GRA_CLR_PINK = 3, GRA_CLR_GREEN = 4, GRA_CLR_CYAN = 5, GRA_CLR_YELLOW = 6,
    GRA_CLR_NEUTRAL = 7, GRA_CLR_DARKGRAY = 8, GRA_CLR_DARKBLUE = 9, GRA_CLR_DARKRED = 10,
    GRA_CLR_DARKPINK = 11, GRA_CLR_DARKGREEN = 12, GRA_CLR_DARKCYAN = 13, GRA_CLR_BROWN = 14,
    GRA_CLR_PALEGRAY = 15, GRA_CLR_TRANSPARENT = -255
};

struct GraPoint {
    double x = 0;
    double y = 0;
    bool operator==(const GraPoint&) const = default;
};

// Two corners; x1/y1 need not be the smaller ones.
struct GraRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const GraRect&) const = default;
    double width() const { return x2 - x1; }
    double height() const { return y2 - y1; }
};

// Area attributes (5 elements; element 1 the colour). Only the colours take effect.
struct AreaAttrs {
    int color = GRA_CLR_BLACK;
    int backColor = GRA_CLR_BACKGROUND;
    int mixMode = 0;
    int bgMixMode = 0;
    int symbol = 0;
};

// Line attributes (4 elements: colour, mix mode, width, type).
struct LineAttrs {
    int color = GRA_CLR_BLACK;
    int mixMode = 0;
    int width = 1;  // 1 = the thinnest line of the device; larger values in page units
    int type = 0;   // 0/1 solid; 2.. dashed styles
};

// Horizontal and vertical text alignment codes of the string attributes.
enum HAlign : int { GRA_HALIGN_LEFT = 1, GRA_HALIGN_CENTER = 2, GRA_HALIGN_RIGHT = 4 };
enum VAlign : int { GRA_VALIGN_TOP = 1, GRA_VALIGN_HALF = 2, GRA_VALIGN_BASE = 4, GRA_VALIGN_BOTTOM = 8 };

// String attributes (12 elements: colour, back colour, mix, back mix, box, angle, shear,
// direction, horizontal alignment, vertical alignment, extra, break extra). Colours,
// opaque back mix (2) and the alignments take effect.
struct StringAttrs {
    int color = GRA_CLR_BLACK;
    int backColor = GRA_CLR_BACKGROUND;
    int mixMode = 0;
    int bgMixMode = 0;  // 2 = opaque background
    int hAlign = GRA_HALIGN_LEFT;
    int vAlign = GRA_VALIGN_BASE;
};

// A font as items carry it: the parsed compound name and the name itself.
struct FontRef {
    xbp::FontSpec spec;
    std::string compoundName;
};

struct TextItem {
    GraPoint pos;          // baseline start (before alignment)
    std::string text;      // cp850 bytes
    FontRef font;
    StringAttrs attrs;
};

struct LineItem {
    GraPoint p1, p2;
    LineAttrs attrs;
};

struct BoxItem {
    GraPoint p1, p2;
    int fill = GRA_OUTLINE;
    AreaAttrs area;
    LineAttrs line;
};

struct BitmapItem {
    std::shared_ptr<const QImage> image;
    std::string file;      // where it came from ("" for a generated one, "#1005" for a resource)
    GraRect target;        // page units
    GraRect source;        // bitmap pixels, {0,0,0,0} = the whole bitmap
};

struct ClipItem {
    bool on = false;
    GraRect box;
};

using GraItem = std::variant<TextItem, LineItem, BoxItem, BitmapItem, ClipItem>;

}  // namespace zev::gra

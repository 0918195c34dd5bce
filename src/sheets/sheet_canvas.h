// What every drawing routine of a sheet layout works on: the drawing space (a page segment of
// the preview or the printer space of the job) and the measuring space with their fonts, the
// paper description, the position pair (column, row) that moves behind each item, the font
// list of the sheet, the code-page switch and, in segment mode, the page segments.
#pragma once

#include <string>
#include <vector>

#include "platform/gra/pres_space.h"
#include "platform/gra/xbp_font.h"
#include "platform/rt/value.h"

namespace zev::sheets {

struct SheetCanvas {
    gra::XbpPresSpacePtr draw;              // aPrinterPS[1]
    gra::XbpPresSpacePtr measure;           // aPrinterPS[2]
    gra::XbpFontPtr drawFont, measureFont;  // aFont
    std::vector<double> paper;              // aPaper: width, height, left, bottom, right, top
    double col = 0, row = 0;                // aPoSZ
    std::vector<std::string> fonts;         // aSchrift; empty (or an empty slot): fixed fonts
    std::string cp;                         // cCP: "A..." converts texts to the Windows code page
    Value segments;                         // aSegments in segment mode (an array of ids)
    int segment = 0;                        // nSegment: the open segment, 0 when printing

    bool segmentMode() const { return segment != 0; }
    bool convertsToAnsi() const { return cp.starts_with("A"); }
};

// The font list of a sheet (`aSchrift`) as texts.
std::vector<std::string> fontNames(const Value& aSchrift);

}  // namespace zev::sheets

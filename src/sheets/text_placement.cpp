#include "sheets/text_placement.h"

#include <cmath>

#include "platform/base/numbers.h"
#include "platform/macro/stdlib.h"
#include "platform/rt/vars.h"

namespace zev::sheets {

namespace {

constexpr double kStartRowPitch = 47;
constexpr double kStartColPitch = 25;

double numericVar(const char* name) {
    Value v = vars::get(name);
    if (v.isNum()) return v.n();
    if (v.isChar()) return val(v.str());
    return 0;
}

// Int() of the classic runtime, steadied against binary rounding of values that are whole.
double intPart(double v) { return std::trunc(v + (v >= 0 ? 1e-9 : -1e-9)); }

double paperAt(const SheetCanvas& c, size_t i) { return i < c.paper.size() ? c.paper[i] : 0.0; }

std::string slotName(const SheetCanvas& c, int slot, bool measuring) {
    if (static_cast<size_t>(slot) <= c.fonts.size() && !c.fonts[slot - 1].empty()) return c.fonts[slot - 1];
    return measuring ? fixedMeasureFont(slot) : fixedDrawFont(slot);
}

}  // namespace

std::vector<std::string> fontNames(const Value& aSchrift) {
    std::vector<std::string> out;
    if (!aSchrift.isArray()) return out;
    for (const Value& v : aSchrift.arr()->items) out.push_back(v.isChar() ? v.str() : std::string());
    return out;
}

std::string fixedDrawFont(int slot) {
    static const char* const kNames[] = {"12.COURIER NEW",      "10.ARIAL",
                                         "10.ARIAL FETT",       "12.COURIER NEW FETT",
                                         "10.TIMES NEW ROMAN",  "10.TIMES NEW ROMAN FETT",
                                         "12.TIMES NEW ROMAN FETT KURSIV"};
    return slot >= 1 && slot <= 7 ? kNames[slot - 1] : std::string();
}

std::string fixedMeasureFont(int slot) {
    switch (slot) {
        case 1: return "12.COURIER NEW";
        case 2: return macro::nationMsg(115);
        case 3: return macro::nationMsg(116);
        case 4: return "12.COURIER NEW FETT";
        case 5: return macro::nationMsg(127);
        case 6: return macro::nationMsg(128);
        case 7: return macro::nationMsg(129) + macro::nationMsg(109) + macro::nationMsg(108);
        default: return {};
    }
}

double rowPitch() {
    double p = numericVar("nPpZ");
    return p == 0 ? kStartRowPitch : p;
}

double columnPitch() {
    double p = numericVar("nPpS");
    return p == 0 ? kStartColPitch : p;
}

gra::GraPoint FdrG(SheetCanvas& c, const std::string& cText, int nFont) {
    if (nFont < 1 || nFont > 7) return {0, 0};
    const double colW = columnPitch();
    const double rowH = rowPitch();
    const double offX = numericVar("cPoffX");
    const double offY = numericVar("cPoffY");
    c.drawFont->configure(slotName(c, nFont, false));
    c.measureFont->configure(slotName(c, nFont, true));
    const double left = paperAt(c, 2), lower = paperAt(c, 3), upper = paperAt(c, 5);
    double x, y;
    if (c.row < 80) {
        y = upper - lower - offY - intPart(c.row * rowH);
        x = offX + left + intPart(c.col * colW);
    } else {
        y = c.row;
        x = c.col;
    }
    c.draw->setFont(c.drawFont);
    c.measure->setFont(c.measureFont);
    gra::GraPoint pen{0, 0};
    if (cText.starts_with("%")) {
        double n = val(std::string_view(cText).substr(1));
        c.draw->line({x, y + rowH / 2}, {x + n, y + rowH / 2});
    } else if (cText.starts_with("|")) {
        double n = val(std::string_view(cText).substr(1));
        c.draw->line({x + colW / 2, y + rowH}, {x + colW / 2, y + rowH - n});
    } else {
        c.draw->stringAt({x, y}, cText);
        pen = c.measure->queryTextBox(cText)[4];
    }
    c.row = intPart((upper - lower - offY - y - pen.y) / rowH);
    c.col = std::floor((x + pen.x - offX - left) / colW + 0.5);
    return pen;
}

}  // namespace zev::sheets

// Text measurement in page units, independent of the device: every font is measured at a
// large reference pixel size without hinting and scaled down, so screen, PDF, printer and
// image give the same widths and a text ends at the same place in preview and print.
#pragma once

#include <QFont>
#include <string_view>

#include "platform/gra/gra_types.h"

namespace zev::gra {

// Pixel size at which fonts are measured and drawn before scaling.
inline constexpr int kReferencePixelSize = 1000;

// Default nominal size when a compound name gives none.
inline constexpr double kDefaultPointSize = 10;

struct TextExtent {
    double width = 0;    // advance of the whole text
    double ascent = 0;   // above the baseline (positive)
    double descent = 0;  // below the baseline (positive)
};

// The font of a spec at the reference pixel size (mapped family, style, no hinting).
QFont referenceFont(const xbp::FontSpec& spec);

// Em size of a font in page units of `unitsPerInch` (254 for 0.1 mm).
double emSize(const xbp::FontSpec& spec, double unitsPerInch);

// Measures a code-page-850 text.
TextExtent measureText(const xbp::FontSpec& spec, std::string_view cp850, double unitsPerInch);

// The text converted for the toolkit.
QString toQString(std::string_view cp850);

}  // namespace zev::gra

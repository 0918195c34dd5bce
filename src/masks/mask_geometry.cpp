#include "masks/mask_geometry.h"

#include <cmath>

namespace zev::masks {

double Scale::times(double v) const { return v * width_ / 800.0; }

int Scale::s(double v) const {
    // Multiplying before dividing keeps whole design values exact (100 x 1024 / 800 = 128,
    // never 127.99...); the tiny nudge does the same for values stored with decimals.
    const double r = times(v);
    return static_cast<int>(std::trunc(r + std::copysign(1e-9, r)));
}

Rect Scale::rect(double x, double y, double w, double h) const {
    return {double(s(x)), double(s(y)), double(s(w)), double(s(h))};
}

MaskGeometry::MaskGeometry(int desktopWidth, int desktopHeight, double nBz)
    : scale_(desktopWidth), nBo_(desktopHeight - scale_.times(90)), nBz_(nBz) {}

void MaskGeometry::baseFromArea(double areaHeight) { nBo_ = areaHeight - scale_.times(35); }

double MaskGeometry::rowY(double z, Track t) {
    std::optional<double>& prev = t == Track::Label ? label_ : field_;
    const double row1 = nBo_;
    const double y = z >= 1 ? nBo_ + nBz_ - nBz_ * z : prev.value_or(row1) + nBz_ * z;
    prev = y;
    return y;
}

double rowHeightFor(int desktopWidth) { return 25.0 * desktopWidth / 800.0; }

std::string dialogFontFor(int w) {
    if (w > 1200) return "12.Arial";
    if (w > 1000) return "10.Arial";
    if (w > 750) return "8.Arial";
    return "7.Arial";
}

std::string labelFontFor(int w) {
    if (w > 1200) return "12.Arial";  // nV > 1.5
    if (w > 800) return "10.Arial";   // nV > 1
    return "8.Arial";
}

bool smallDesktop(int w) { return w <= 800; }

MWinGeometry::MWinGeometry(int desktopWidth, double windowHeight)
    : scale_(desktopWidth), nBo_(windowHeight - 50), nBz_(scale_.s(25)) {}

Rect MWinGeometry::rowRect(double x, double row, double w, double h) const {
    return {double(scale_.s(x)), nBo_ + nBz_ - nBz_ * row, double(scale_.s(w)), double(scale_.s(h))};
}

}  // namespace zev::masks

// Geometry of the screen masks. Masks are designed for an 800-pixel-wide desktop; every
// x, width and height (and the y of rectangle rows) is multiplied by nV = desktop width / 800
// and cut to whole pixels. Label, text, button, memo and entry rows give a row number
// instead of a y: 1 or more counts rows from the top of the current area, below 1 is
// relative to the previous row of the same track (labels or fields).
#pragma once

#include <optional>
#include <string>

namespace zev::masks {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

class Scale {
public:
    explicit Scale(int desktopWidth) : width_(desktopWidth) {}
    double nV() const { return width_ / 800.0; }
    int desktopWidth() const { return width_; }
    // v x nV, not cut.
    double times(double v) const;
    // v x nV cut towards zero (Int()).
    int s(double v) const;
    // A rectangle row: position {s(x), s(y)}, size {s(w), s(h)}.
    Rect rect(double x, double y, double w, double h) const;

private:
    int width_;
};

// The two row tracks of a mask build.
enum class Track { Label, Field };

// The working values of one build: nV, the row base nBo, the row height nBz and the last
// y of each track.
class MaskGeometry {
public:
    // nBo starts at desktop height - 90 x nV.
    MaskGeometry(int desktopWidth, int desktopHeight, double nBz);

    const Scale& scale() const { return scale_; }
    double nV() const { return scale_.nV(); }
    double nBo() const { return nBo_; }
    double nBz() const { return nBz_; }
    std::optional<double> previous(Track t) const { return t == Track::Label ? label_ : field_; }

    // Push-button, memo and entry rows: nBo := height of the current area - 35 x nV.
    void baseFromArea(double areaHeight);
    // The y of a row value Z on a track; becomes the track's previous y. Z >= 1: nBo + nBz -
    // nBz x Z; Z < 1: previous y + nBz x Z. A relative row that opens its track counts from
    // row 1.
    double rowY(double z, Track t);

private:
    Scale scale_;
    double nBo_;
    double nBz_;
    std::optional<double> label_, field_;
};

// The row height a screen passes to its mask: 25 x desktop width / 800 (not cut).
double rowHeightFor(int desktopWidth);

// Dialog font of OVDialog by desktop width: > 1200 "12.Arial", > 1000 "10.Arial",
// > 750 "8.Arial", else "7.Arial".
std::string dialogFontFor(int desktopWidth);
// Font of mask labels by nV: > 1.5 "12.Arial", > 1 "10.Arial", else "8.Arial".
std::string labelFontFor(int desktopWidth);
// Group boxes take "6.Arial" and texts "8.Arial" on desktops up to 800 pixels (nV <= 1).
bool smallDesktop(int desktopWidth);

// The mask window over the case mask uses a simpler scheme: nBo = window height - 50,
// nBz = Int(25 x nV), and every row value counts from the top (no relative rows).
class MWinGeometry {
public:
    MWinGeometry(int desktopWidth, double windowHeight);
    double nBo() const { return nBo_; }
    int nBz() const { return nBz_; }
    const Scale& scale() const { return scale_; }
    // Group boxes and buttons: absolute scaled rectangle.
    Rect element(double x, double y, double w, double h) const { return scale_.rect(x, y, w, h); }
    // Labels and fields: x, width and height scaled, y from the row value.
    Rect rowRect(double x, double row, double w, double h) const;

private:
    Scale scale_;
    double nBo_;
    int nBz_;
};

}  // namespace zev::masks

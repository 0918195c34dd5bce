// The placement rules of the image painter: which files it loads as what, and where a
// bitmap lands on the canvas (scaled with its proportions kept and centred, or at its own
// size). Rectangles are {x1, y1, x2, y2} in canvas pixels from the lower left; nothing is
// rounded.
#pragma once

#include <optional>
#include <string>

namespace zev::masks {

struct FRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const FRect&) const = default;
};

enum class ImageKind { None = 0, Bitmap = 1, Metafile = 2 };

// ".BMP", ".GIF", ".JPG", ".PNG" anywhere in the upper-cased name: a bitmap (also when a
// metafile ending is there too); else ".EMF" or ".MET": a metafile; else nothing.
ImageKind imageKindOf(const std::string& fileName);

// Does an area row's TEXT name an image the screen builder shows (".BMP" or ".JPG")?
bool areaShowsImage(const std::string& text);

// The target rectangle of a xs x ys bitmap on a w x h canvas.
FRect bitmapTarget(double w, double h, double xs, double ys, bool autoScale);

// The clip of a paint: the given rectangle, or the canvas less a one-pixel border.
FRect defaultClip(double w, double h);

}  // namespace zev::masks

namespace zev::masks {

// An image name from a mask row or a setting as a path inside the working directory:
// backslashes become slashes; an absolute name, a drive letter or a ".." step is refused
// (no value), so a mask can never make the program read outside its directory.
std::optional<std::string> safeRelativeName(const std::string& name);

}  // namespace zev::masks

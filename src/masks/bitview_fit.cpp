#include "masks/bitview_fit.h"

#include "platform/base/cp850.h"

namespace zev::masks {

ImageKind imageKindOf(const std::string& fileName) {
    const std::string u = upper(fileName);
    auto has = [&](const char* ending) { return u.find(ending) != std::string::npos; };
    if (has(".BMP") || has(".GIF") || has(".JPG") || has(".PNG")) return ImageKind::Bitmap;
    if (has(".EMF") || has(".MET")) return ImageKind::Metafile;
    return ImageKind::None;
}

bool areaShowsImage(const std::string& text) {
    const std::string u = upper(text);
    return u.find(".BMP") != std::string::npos || u.find(".JPG") != std::string::npos;
}

FRect bitmapTarget(double w, double h, double xs, double ys, bool autoScale) {
    FRect t{1, 1, w - 2, h - 2};
    if (autoScale) {
        const double aspect = xs / ys;
        if (aspect > 1)
            t.y2 = t.x2 / aspect;
        else
            t.x2 = t.y2 * aspect;
    } else {
        t.x2 = xs;
        t.y2 = ys;
    }
    if (t.x2 < w - 2) {
        const double d = (w - 2 - t.x2) / 2;
        t.x1 += d;
        t.x2 += d;
    }
    if (t.y2 < h - 2) {
        const double d = (h - 2 - t.y2) / 2;
        t.y1 += d;
        t.y2 += d;
    }
    return t;
}

FRect defaultClip(double w, double h) { return {1, 1, w - 1, h - 1}; }

}  // namespace zev::masks

namespace zev::masks {

std::optional<std::string> safeRelativeName(const std::string& name) {
    std::string p = name;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty() || p[0] == '/' || (p.size() > 1 && p[1] == ':')) return std::nullopt;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        if (p.compare(start, end - start, "..") == 0) return std::nullopt;
        start = end + 1;
    }
    return p;
}

}  // namespace zev::masks

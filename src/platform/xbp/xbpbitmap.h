// Image sources: XbpBitmap loads BMP/JPG/PNG/GIF files or a bitmap resource; XbpMetafile
// answers EMF/MET files with a clear "not supported" result. Bitmap resources 1001..1019
// are registered by number (the pictures are installed separately).
#pragma once

#include <string>

#include <QImage>

#include "platform/rt/object.h"

namespace zev::xbp {

// A null image removes the resource.
void registerBitmapResource(int id, const QImage& image);
// The registered picture, a null image when there is none.
QImage bitmapResource(int id);

class XbpBitmap : public Object {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Loads a picture file (name resolved without regard to case); false when it fails.
    bool loadFile(const std::string& fileName);
    // Loads a bitmap resource by number.
    bool loadResource(int id);
    const QImage& image() const { return image_; }
    int xSize() const { return image_.width(); }
    int ySize() const { return image_.height(); }
    // The reason of the last failure ("" after a success), cp850 German text.
    const std::string& lastError() const { return error_; }

private:
    QImage image_;
    std::string error_;
};

class XbpMetafile : public Object {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Metafiles cannot be shown: always false with lastError() telling so (never a crash).
    bool loadFile(const std::string& fileName);
    const std::string& lastError() const { return error_; }
    bool isLoaded() const { return false; }

private:
    std::string error_;
};

// Resolves a file name without regard to case (the exact name first); "" when none exists.
std::string resolveFileNoCase(const std::string& fileName);

}  // namespace zev::xbp

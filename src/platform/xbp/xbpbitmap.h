// Image sources: XbpBitmap loads BMP/JPG/PNG/GIF files or a bitmap resource; XbpMetafile
// answers EMF/MET files with a clear "not supported" result. Bitmap resources 1001..1019
// are registered by number (the pictures are installed separately).
#pragma once

#include <functional>
#include <string>

#include <QImage>

#include "platform/rt/object.h"

namespace zev::xbp {

class XbpBitmap;

// Drawing a bitmap into a presentation space is the drawing layer's work, and that layer
// lies above this one: it installs this hook (gra::registerGraFunctions). The hook gets the
// bitmap, the space, the target rectangle in page units and the source rectangle in bitmap
// pixels (NIL: all of it), and answers whether it drew.
using BitmapDrawHook = std::function<bool(const XbpBitmap& bitmap, const Value& presSpace,
                                          const Value& target, const Value& source)>;
// Installs the hook; an empty one removes it.
void setBitmapDrawHook(BitmapDrawHook hook);

// A null image removes the resource.
void registerBitmapResource(int id, const QImage& image);
// Pictures not registered one by one are asked of the provider on first use and kept
// (painting all of them ahead would cost every start its time); an empty one removes it.
using BitmapResourceProvider = std::function<QImage(int id)>;
void setBitmapResourceProvider(BitmapResourceProvider provider);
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
    // Where the picture came from: the file name as given to loadFile, or the resource
    // number (0 for a file); "" and 0 before the first successful load.
    const std::string& fileName() const { return fileName_; }
    int resourceId() const { return resourceId_; }
    // The name a drawing records: the file name, "#1005" for a resource.
    std::string sourceName() const;
    // draw(oPS, aTarget[, aSource, nROP, nStretch]): the picture stretched into the target
    // rectangle of a presentation space. nROP and nStretch are accepted and not needed: the
    // picture is always copied and scaled smoothly. False without a picture, a target, a
    // space or the drawing layer.
    bool draw(const Value& presSpace, const Value& target, const Value& source = {}) const;
    const QImage& image() const { return image_; }
    int xSize() const { return image_.width(); }
    int ySize() const { return image_.height(); }
    // The reason of the last failure ("" after a success), cp850 German text.
    const std::string& lastError() const { return error_; }

private:
    QImage image_;
    std::string error_;
    std::string fileName_;
    int resourceId_ = 0;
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

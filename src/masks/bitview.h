// BitView: the image painter of mask areas. Not a window itself: it paints a loaded bitmap
// onto the window part given as its parent (the canvas) through a presentation space of its
// own, scaled into the canvas with its proportions kept and centred, or at its own size.
#pragma once

#include <memory>
#include <string>

#include "masks/bitview_fit.h"
#include "platform/xbp/xbpstatic.h"

class QImage;

namespace zev::gra {
class XbpPresSpace;
}
namespace zev::xbp {
class XbpBitmap;
class XbpMetafile;
}

namespace zev::masks {

class BitView : public xbp::XbpStatic {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Only oParent is used: the canvas.
    void init(const Value& oParent = {}, const Value& oOwner = {}, const Value& aPos = {},
              const Value& aSize = {}, const Value& aPresParam = {},
              const Value& lVisible = {}) override;
    // The presentation space on the canvas, area colour -2, and the canvas's paint callback.
    void create(const Value& oParent = {}, const Value& oOwner = {}, const Value& aPos = {},
                const Value& aSize = {}, const Value& aPresParam = {},
                const Value& lVisible = {}) override;
    // Loads a bitmap (BMP, GIF, JPG, PNG) or metafile (EMF, MET); true when loaded. A
    // missing file keeps the previous picture; an unusable one clears it.
    bool load(const Value& cFile);
    // Paints within aClip ({x1, y1, x2, y2}; NIL: the canvas less a one-pixel border).
    // Always false.
    bool display(const Value& aClip = {});

    bool autoScale = true;
    std::string file;
    ImageKind mode() const { return nMode_; }
    xbp::XbpPtr canvas() const { return oCanvas_.lock(); }

private:
    std::weak_ptr<xbp::XbpPart> oCanvas_;
    std::shared_ptr<gra::XbpPresSpace> oPS_;
    std::shared_ptr<xbp::XbpBitmap> oBitmap_;
    std::shared_ptr<xbp::XbpMetafile> oMetafile_;
    std::shared_ptr<const QImage> image_;  // the bitmap's picture as loaded
    ImageKind nMode_ = ImageKind::None;
};

using BitViewPtr = std::shared_ptr<BitView>;

}  // namespace zev::masks

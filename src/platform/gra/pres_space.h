// XbpPresSpace: a presentation space. Page units 0.1 mm (GRA_PU_LOMETRIC) or device pixels,
// origin at the lower left, y upward, fractions allowed. Bound to a device (window, printer,
// PDF file, image, recording device) or unbound; a viewport maps the page onto a rectangle of
// the device in pixels. Everything drawn goes through `draw`, which retains it in the open
// segment and/or sends it to the device according to the draw mode.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gra/device.h"
#include "platform/gra/text_metrics.h"
#include "platform/gra/xbp_font.h"

namespace zev::gra {

class XbpPresSpace : public Object {
public:
    XbpPresSpace() = default;
    ~XbpPresSpace() override;

    // Binds the space: `device` may be null (unbound); `pageSize` width/height in `unit`
    // (default: the device's area in that unit).
    XbpPresSpace& create(GraDevicePtr device = nullptr, std::optional<QSizeF> pageSize = {},
                         int unit = GRA_PU_PIXEL);
    // Associates the space with a device; a null device detaches it.
    void configure(GraDevicePtr device);
    void destroy();
    const GraDevicePtr& device() const { return device_; }

    QSizeF pageSize() const { return page_; }
    int unit() const { return unit_; }
    double unitsPerInch() const;

    // The viewport in device pixels (lower-left origin); returns the previous one (the
    // implicit one when none was set).
    GraRect setViewPort(std::optional<GraRect> vp);
    GraRect viewPort() const;
    // Mapping of page units onto the current device.
    GraMapping mapping() const;

    // Attributes; each setter returns the previous set.
    AreaAttrs setAreaAttrs(const AreaAttrs& a);
    LineAttrs setLineAttrs(const LineAttrs& a);
    StringAttrs setStringAttrs(const StringAttrs& a);
    const AreaAttrs& areaAttrs() const { return area_; }
    const LineAttrs& lineAttrs() const { return line_; }
    const StringAttrs& stringAttrs() const { return string_; }

    // The font texts are drawn and measured with; returns the previous font object.
    XbpFontPtr setFont(XbpFontPtr font);
    const FontRef& fontRef() const { return font_; }
    const XbpFontPtr& font() const { return fontObj_; }

    // Drawing.
    void stringAt(GraPoint p, const std::string& cp850);
    void line(GraPoint p1, GraPoint p2);
    void box(GraPoint p1, GraPoint p2, int fill = GRA_OUTLINE);
    // Text placed inside a box by alignment flags (GRA_CAPTION_*).
    void captionStr(GraPoint p1, GraPoint p2, const std::string& cp850, int align);
    void bitmap(std::shared_ptr<const QImage> image, const std::string& file, GraRect target,
                GraRect source = {});
    void clipBox(std::optional<GraRect> box);
    // Paths: between pathBegin and pathEnd a box becomes the path instead of being drawn;
    // pathClip(true) clips to the path, pathClip(false) removes the clip.
    void pathBegin();
    void pathEnd() { pathOpen_ = false; }
    bool pathClip(bool on);
    // Sends or retains one item according to the draw mode.
    void draw(const GraItem& item);

    // Text box of a text in the current font: top left, bottom left, top right, bottom
    // right, concatenation point; relative to the starting point.
    std::array<GraPoint, 5> queryTextBox(const std::string& cp850) const;

    // Segments.
    int drawMode() const { return drawMode_; }
    int setDrawMode(int mode);
    // Opens segment `reopenId` again when it exists, else a new one; 0 when a segment is open.
    int segOpen(int reopenId = 0);
    bool segClose();
    int openSegment() const { return openSeg_; }
    // Replays a segment on this space's device (retaining it too when a segment is open).
    bool segDraw(int id);
    void segDestroy(int id);
    void segDestroyAll();
    // End of the last line drawn (start of a line without a start point).
    GraPoint currentPos() const { return pos_; }

    const ClassDesc& classDesc() const override;
    static const ClassDesc& presSpaceDesc();

    Value cargo;

private:
    void output(const GraItem& item, int segment);

    GraDevicePtr device_;
    QSizeF page_;
    int unit_ = GRA_PU_PIXEL;
    std::optional<GraRect> viewport_;
    AreaAttrs area_;
    LineAttrs line_;
    StringAttrs string_;
    FontRef font_ = XbpFont::defaultFont();
    XbpFontPtr fontObj_;
    int drawMode_ = GRA_DM_DRAWANDRETAIN;
    int openSeg_ = 0;
    std::optional<GraRect> clip_;
    GraPoint pos_;
    bool pathOpen_ = false;
    std::optional<GraRect> path_;
};

using XbpPresSpacePtr = std::shared_ptr<XbpPresSpace>;

// Caption alignment flags.
enum CaptionAlign : int {
    GRA_CAPTION_LEFT = 1, GRA_CAPTION_HCENTER = 2, GRA_CAPTION_RIGHT = 4,
    GRA_CAPTION_TOP = 8, GRA_CAPTION_VCENTER = 16, GRA_CAPTION_BOTTOM = 32
};

}  // namespace zev::gra

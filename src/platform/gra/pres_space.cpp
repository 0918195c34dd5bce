#include "platform/gra/pres_space.h"

#include <QImage>
#include <utility>

#include "platform/gra/recorder.h"
#include "platform/gra/segments.h"

namespace zev::gra {

XbpPresSpace::~XbpPresSpace() { SegmentStore::destroyAll(this); }

XbpPresSpace& XbpPresSpace::create(GraDevicePtr device, std::optional<QSizeF> pageSize, int unit) {
    unit_ = unit == GRA_PU_LOMETRIC ? GRA_PU_LOMETRIC : GRA_PU_PIXEL;
    device_ = std::move(device);
    if (pageSize && pageSize->width() > 0 && pageSize->height() > 0) {
        page_ = *pageSize;
    } else if (device_) {
        const double k = unit_ == GRA_PU_LOMETRIC ? 254.0 / device_->dpi() : 1.0;
        page_ = device_->areaPixels() * k;
    }
    return *this;
}

void XbpPresSpace::configure(GraDevicePtr device) {
    device_ = std::move(device);
    clip_.reset();
}

void XbpPresSpace::destroy() {
    if (openSeg_) segClose();
    SegmentStore::destroyAll(this);
    device_.reset();
}

double XbpPresSpace::unitsPerInch() const {
    if (unit_ == GRA_PU_LOMETRIC) return 254.0;
    return device_ ? device_->dpi() : 96.0;
}

GraRect XbpPresSpace::viewPort() const {
    if (viewport_) return *viewport_;
    const double k = device_ ? device_->dpi() / unitsPerInch() : 1.0;
    return {0, 0, page_.width() * k, page_.height() * k};
}

GraRect XbpPresSpace::setViewPort(std::optional<GraRect> vp) {
    GraRect old = viewPort();
    if (vp) viewport_ = *vp;
    return old;
}

GraMapping XbpPresSpace::mapping() const {
    GraMapping m;
    m.unitsPerInch = unitsPerInch();
    m.clip = clip_;
    const double h = device_ ? device_->areaPixels().height() : 0;
    const GraRect vp = viewPort();
    const double sx = page_.width() > 0 ? vp.width() / page_.width() : 1.0;
    const double sy = page_.height() > 0 ? vp.height() / page_.height() : 1.0;
    m.toDevice = QTransform(sx, 0, 0, -sy, vp.x1, h - vp.y1);
    return m;
}

AreaAttrs XbpPresSpace::setAreaAttrs(const AreaAttrs& a) { return std::exchange(area_, a); }
LineAttrs XbpPresSpace::setLineAttrs(const LineAttrs& a) { return std::exchange(line_, a); }
StringAttrs XbpPresSpace::setStringAttrs(const StringAttrs& a) { return std::exchange(string_, a); }

XbpFontPtr XbpPresSpace::setFont(XbpFontPtr font) {
    XbpFontPtr old = fontObj_;
    fontObj_ = std::move(font);
    font_ = fontObj_ ? fontObj_->ref() : XbpFont::defaultFont();
    return old;
}

void XbpPresSpace::stringAt(GraPoint p, const std::string& cp850) {
    // The font object may have been configured since it was set: take its current name.
    if (fontObj_) font_ = fontObj_->ref();
    draw(TextItem{p, cp850, font_, string_});
}

void XbpPresSpace::line(GraPoint p1, GraPoint p2) {
    draw(LineItem{p1, p2, line_});
    pos_ = p2;
}

void XbpPresSpace::box(GraPoint p1, GraPoint p2, int fill) {
    if (pathOpen_) {
        path_ = GraRect{p1.x, p1.y, p2.x, p2.y};
        return;
    }
    draw(BoxItem{p1, p2, fill, area_, line_});
}

void XbpPresSpace::captionStr(GraPoint p1, GraPoint p2, const std::string& cp850, int align) {
    if (fontObj_) font_ = fontObj_->ref();
    const TextExtent e = measureText(font_.spec, cp850, unitsPerInch());
    const double left = std::min(p1.x, p2.x), right = std::max(p1.x, p2.x);
    const double bottom = std::min(p1.y, p2.y), top = std::max(p1.y, p2.y);
    GraPoint pos{left, bottom + (top - bottom - e.ascent - e.descent) / 2 + e.descent};
    if (align & GRA_CAPTION_HCENTER) pos.x = left + (right - left - e.width) / 2;
    else if (align & GRA_CAPTION_RIGHT) pos.x = right - e.width;
    if (align & GRA_CAPTION_TOP) pos.y = top - e.ascent;
    else if (align & GRA_CAPTION_BOTTOM) pos.y = bottom + e.descent;
    StringAttrs attrs = string_;
    attrs.hAlign = GRA_HALIGN_LEFT;
    attrs.vAlign = GRA_VALIGN_BASE;
    draw(TextItem{pos, cp850, font_, attrs});
}

void XbpPresSpace::bitmap(std::shared_ptr<const QImage> image, const std::string& file, GraRect target,
                          GraRect source) {
    draw(BitmapItem{std::move(image), file, target, source});
}

void XbpPresSpace::clipBox(std::optional<GraRect> box) { draw(ClipItem{box.has_value(), box.value_or(GraRect{})}); }

void XbpPresSpace::pathBegin() {
    pathOpen_ = true;
    path_.reset();
}

bool XbpPresSpace::pathClip(bool on) {
    if (on && !path_) return false;
    clipBox(on ? path_ : std::nullopt);
    return true;
}

void XbpPresSpace::draw(const GraItem& item) {
    const bool retain = openSeg_ && drawMode_ != GRA_DM_DRAW;
    if (retain) SegmentStore::append(openSeg_, item);
    if (retain && drawMode_ == GRA_DM_RETAIN) return;
    output(item, 0);
}

void XbpPresSpace::output(const GraItem& item, int segment) {
    if (const auto* c = std::get_if<ClipItem>(&item)) {
        if (c->on) clip_ = c->box;
        else clip_.reset();
    }
    if (!device_) return;
    device_->drawItem(item, mapping());
    if (!device_->accepting()) return;
    RecordedItem r = recordOf(item);
    r.device = device_->deviceKind();
    r.deviceName = device_->deviceName();
    r.page = device_->pageNumber();
    r.segment = segment;
    record(std::move(r));
}

std::array<GraPoint, 5> XbpPresSpace::queryTextBox(const std::string& cp850) const {
    const FontRef& f = fontObj_ ? fontObj_->ref() : font_;
    const TextExtent e = measureText(f.spec, cp850, unitsPerInch());
    return {GraPoint{0, e.ascent}, GraPoint{0, -e.descent}, GraPoint{e.width, e.ascent},
            GraPoint{e.width, -e.descent}, GraPoint{e.width, 0}};
}

int XbpPresSpace::setDrawMode(int mode) {
    const int old = drawMode_;
    if (mode == GRA_DM_DRAW || mode == GRA_DM_RETAIN || mode == GRA_DM_DRAWANDRETAIN) drawMode_ = mode;
    return old;
}

int XbpPresSpace::segOpen(int reopenId) {
    if (openSeg_) return 0;
    openSeg_ = reopenId > 0 && SegmentStore::exists(reopenId) ? reopenId : SegmentStore::create(this);
    return openSeg_;
}

bool XbpPresSpace::segClose() {
    if (!openSeg_) return false;
    openSeg_ = 0;
    return true;
}

bool XbpPresSpace::segDraw(int id) {
    if (id <= 0 || !SegmentStore::exists(id)) return false;
    // A copy: replaying into the open segment must not grow the list being read.
    const std::vector<GraItem> items = SegmentStore::items(id);
    const bool retain = openSeg_ && drawMode_ != GRA_DM_DRAW;
    for (const GraItem& item : items) {
        if (retain) SegmentStore::append(openSeg_, item);
        if (!(retain && drawMode_ == GRA_DM_RETAIN)) output(item, id);
    }
    return true;
}

void XbpPresSpace::segDestroyAll() {
    openSeg_ = 0;
    SegmentStore::destroyAll(this);
}

void XbpPresSpace::segDestroy(int id) {
    if (id == openSeg_) openSeg_ = 0;
    SegmentStore::destroy(id);
}

}  // namespace zev::gra

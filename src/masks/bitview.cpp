#include "masks/bitview.h"

#include <QImage>
#include <chrono>
#include <thread>

#include "masks/value_util.h"
#include "platform/gra/gra_api.h"
#include "platform/rt/block.h"
#include "platform/xbp/xbpbitmap.h"

namespace zev::masks {

namespace {

// The existing file an image name means inside the working directory, "" when none.
std::string existingImage(const Value& cFile) {
    if (!cFile.isChar()) return {};
    const auto safe = safeRelativeName(cFile.str());
    return safe ? xbp::resolveFileNoCase(*safe) : std::string();
}

FRect clipOf(const Value& aClip, double w, double h) {
    if (!aClip.isArray() || aClip.size() < 4) return defaultClip(w, h);
    return {numArg(aClip.at(1)), numArg(aClip.at(2)), numArg(aClip.at(3)), numArg(aClip.at(4))};
}

}  // namespace

void BitView::init(const Value& oParent, const Value&, const Value&, const Value&, const Value&,
                   const Value&) {
    oCanvas_ = xbp::partOf(oParent);
    autoScale = true;
    nMode_ = ImageKind::None;
    oPS_ = std::make_shared<gra::XbpPresSpace>();
}

void BitView::create(const Value&, const Value&, const Value&, const Value&, const Value&,
                     const Value&) {
    xbp::XbpPtr canvas = oCanvas_.lock();
    if (!canvas || !oPS_) return;
    oPS_->create(gra::deviceOf(Value(ObjectPtr(canvas))));
    gra::AreaAttrs area = oPS_->areaAttrs();
    area.color = gra::GRA_CLR_WHITE;
    oPS_->setAreaAttrs(area);
    std::weak_ptr<Object> weak = self();
    canvas->setSlot(xbp::Slot::Paint, makeBlock([weak](Args& a) {
                        if (auto o = weak.lock()) static_cast<BitView&>(*o).display(a[0]);
                        return Value();
                    }));
}

bool BitView::load(const Value& cFile) {
    const std::string path = existingImage(cFile);
    if (path.empty()) return false;
    nMode_ = ImageKind::None;
    file.clear();
    image_.reset();
    switch (imageKindOf(cFile.str())) {
        case ImageKind::Bitmap: {
            if (!oBitmap_) oBitmap_ = std::make_shared<xbp::XbpBitmap>();
            if (!oBitmap_->loadFile(path)) return false;
            image_ = std::make_shared<QImage>(oBitmap_->image());
            nMode_ = ImageKind::Bitmap;
            file = cFile.str();
            return true;
        }
        case ImageKind::Metafile: {
            if (!oMetafile_) oMetafile_ = std::make_shared<xbp::XbpMetafile>();
            if (!oMetafile_->loadFile(path)) return false;
            nMode_ = ImageKind::Metafile;
            file = cFile.str();
            return true;
        }
        case ImageKind::None:
            return false;
    }
    return false;
}

bool BitView::display(const Value& aClip) {
    xbp::XbpPtr canvas = oCanvas_.lock();
    if (!canvas || !oPS_ || !oPS_->device()) return false;
    const double w = canvas->currentSize().w, h = canvas->currentSize().h;
    const FRect clip = clipOf(aClip, w, h);
    oPS_->pathBegin();
    oPS_->box({clip.x1 - 1, clip.y1 - 1}, {clip.x2 + 1, clip.y2 + 1});
    oPS_->pathEnd();
    oPS_->pathClip(true);
    oPS_->box({0, 0}, {w, h}, gra::GRA_OUTLINE);
    if (nMode_ == ImageKind::Bitmap && image_) {
        const double xs = image_->width(), ys = image_->height();
        const FRect t = bitmapTarget(w, h, xs, ys, autoScale);
        oPS_->bitmap(image_, file, {t.x1, t.y1, t.x2, t.y2}, {0, 0, xs, ys});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A metafile cannot be shown on this platform: its load never succeeds, so nothing of it
    // is drawn here.
    oPS_->pathClip(false);
    return false;
}

const ClassDesc& BitView::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("BitView", {&XbpStatic::desc()});
        auto B = [](Object& o) -> BitView& { return static_cast<BitView&>(o); };
        c.member("autoScale", [B](Object& o) { return Value(B(o).autoScale); },
                 [B](Object& o, const Value& v) { B(o).autoScale = truthy(v); });
        c.member("file", [B](Object& o) { return Value(B(o).file); },
                 [B](Object& o, const Value& v) { B(o).file = textArg(v); });
        c.member("nMode", [B](Object& o) { return Value(static_cast<int>(B(o).nMode_)); }, {},
                 Access::Protected);
        c.method("init", [B](Object& o, Args& a) {
            B(o).init(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        c.method("create", [B](Object& o, Args& a) {
            B(o).create(a[0], a[1], a[2], a[3], a[4], a[5]);
            return Value(o.self());
        });
        c.method("load", [B](Object& o, Args& a) { return Value(B(o).load(a[0])); });
        c.method("display", [B](Object& o, Args& a) { return Value(B(o).display(a[0])); });
        return c;
    }();
    return d;
}

}  // namespace zev::masks

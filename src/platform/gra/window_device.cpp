#include "platform/gra/window_device.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <map>

#include "platform/gra/palette.h"
#include "platform/xbp/xbppart.h"

namespace zev::gra {

// For widgets that are no window parts: paints the picture after the widget's own painting.
class WindowDevice::Filter : public QObject {
public:
    explicit Filter(WindowDevice* d) : dev_(d) {}
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::Paint || obj != dev_->widget_ || inPaint_) return false;
        inPaint_ = true;
        obj->event(e);
        inPaint_ = false;
        if (!dev_->picture_.empty()) {
            QPainter p(dev_->widget_);
            dev_->paintPicture(p);
        }
        return true;
    }

private:
    WindowDevice* dev_;
    bool inPaint_ = false;
};

namespace {

std::map<QWidget*, std::weak_ptr<WindowDevice>>& devices() {
    static std::map<QWidget*, std::weak_ptr<WindowDevice>> d;
    return d;
}

xbp::XbpPart* partOfWidget(QWidget* w) {
    xbp::XbpPart* part = xbp::XbpPart::fromWidget(w);
    return part && part->widget() == w ? part : nullptr;
}

bool sameRect(const GraRect& a, const GraRect& b) { return a == b; }
bool samePoint(const GraPoint& a, const GraPoint& b) { return a == b; }

bool sameItem(const GraItem& a, const GraItem& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, TextItem>)
                return samePoint(x.pos, y.pos) && x.text == y.text && x.font.compoundName == y.font.compoundName &&
                       x.attrs.color == y.attrs.color && x.attrs.backColor == y.attrs.backColor &&
                       x.attrs.bgMixMode == y.attrs.bgMixMode && x.attrs.hAlign == y.attrs.hAlign &&
                       x.attrs.vAlign == y.attrs.vAlign;
            else if constexpr (std::is_same_v<T, LineItem>)
                return samePoint(x.p1, y.p1) && samePoint(x.p2, y.p2) && x.attrs.color == y.attrs.color &&
                       x.attrs.width == y.attrs.width && x.attrs.type == y.attrs.type;
            else if constexpr (std::is_same_v<T, BoxItem>)
                return samePoint(x.p1, y.p1) && samePoint(x.p2, y.p2) && x.fill == y.fill &&
                       x.area.color == y.area.color && x.line.color == y.line.color && x.line.width == y.line.width;
            else if constexpr (std::is_same_v<T, BitmapItem>)
                return sameRect(x.target, y.target) && sameRect(x.source, y.source) &&
                       (x.image == y.image || (x.image && y.image && x.image->cacheKey() == y.image->cacheKey()));
            else
                return x.on == y.on && sameRect(x.box, y.box);
        },
        a);
}

// True for an opaque filled box that covers every pixel of a widget of `size`: nothing
// drawn on the widget before it can show.
bool hidesAllBefore(const GraItem& item, const GraMapping& m, QSizeF size) {
    const auto* box = std::get_if<BoxItem>(&item);
    if (!box || !(box->fill & GRA_FILL) || box->area.color == GRA_CLR_TRANSPARENT) return false;
    const QColor fill = graColor(box->area.color);
    if (!fill.isValid() || fill.alpha() != 255) return false;
    QRectF r = QRectF(m.toDevice.map(QPointF(box->p1.x, box->p1.y)), m.toDevice.map(QPointF(box->p2.x, box->p2.y)))
                   .normalized();
    if (m.clip) {
        const GraRect& c = *m.clip;
        r &= QRectF(m.toDevice.map(QPointF(c.x1, c.y1)), m.toDevice.map(QPointF(c.x2, c.y2))).normalized();
    }
    return r.contains(QRectF(QPointF(0, 0), size));
}

}  // namespace

bool WindowDevice::sameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!sameItem(a[i].item, b[i].item)) return false;
        if (a[i].mapping.toDevice != b[i].mapping.toDevice || a[i].mapping.clip != b[i].mapping.clip) return false;
    }
    return true;
}

WindowDevice::WindowDevice(QWidget* w) : widget_(w) {
    if (!w) return;
    if (xbp::XbpPart* part = partOfWidget(w)) {
        // A window part paints itself and calls its paint hook inside its paint event.
        std::weak_ptr<bool> alive = alive_;
        part->setPaintHook([this, alive](QPainter& p, const QRect&) {
            if (!alive.expired()) paintPicture(p);
        });
        usesPartHook_ = true;
    } else {
        filter_ = new Filter(this);
        w->installEventFilter(filter_);
    }
}

WindowDevice::~WindowDevice() {
    if (widget_) {
        if (usesPartHook_) {
            if (xbp::XbpPart* part = partOfWidget(widget_)) part->setPaintHook({});
        } else {
            widget_->removeEventFilter(filter_);
        }
        auto it = devices().find(widget_.data());
        if (it != devices().end() && it->second.expired()) devices().erase(it);
    }
    delete filter_;
}

QSizeF WindowDevice::areaPixels() const { return widget_ ? QSizeF(widget_->size()) : QSizeF(); }

double WindowDevice::dpi() const { return widget_ ? widget_->logicalDpiX() : 96.0; }

void WindowDevice::drawItem(const GraItem& item, const GraMapping& m) {
    if (!widget_) return;
    if (active_) {
        renderItem(*active_, item, m, dpi());
        return;
    }
    // A page filled over the whole window hides what the pass drew before it: those items
    // would only be painted over, so they are not kept.
    if (hidesAllBefore(item, m, areaPixels())) pass_.clear();
    pass_.push_back({item, m});
    if (!passScheduled_) {
        passScheduled_ = true;
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, widget_, [this, alive] {
            if (!alive.expired()) endPass();
        });
    }
}

void WindowDevice::endPass() {
    passScheduled_ = false;
    if (pass_.empty()) return;
    if (sameEntries(pass_, picture_)) {
        pass_.clear();
        return;
    }
    picture_ = std::move(pass_);
    pass_.clear();
    if (widget_) widget_->update();
}

void WindowDevice::paintPicture(QPainter& p) {
    for (const Entry& e : picture_) renderItem(p, e.item, e.mapping, dpi());
}

WindowDevicePtr windowDevice(QWidget* w) {
    if (!w) return nullptr;
    auto& map = devices();
    if (auto it = map.find(w); it != map.end())
        if (auto d = it->second.lock()) return d;
    auto d = std::make_shared<WindowDevice>(w);
    const bool fresh = map.find(w) == map.end();
    map[w] = d;
    if (fresh) QObject::connect(w, &QObject::destroyed, [w] { devices().erase(w); });
    return d;
}

WindowPaintScope::WindowPaintScope(QWidget* w, QPainter& p) : dev_(windowDevice(w)) {
    previous_ = dev_->activePainter();
    dev_->paintPicture(p);
    dev_->setActivePainter(&p);
}

WindowPaintScope::~WindowPaintScope() { dev_->setActivePainter(previous_); }

QWidget* widgetOf(const Value& v) {
    xbp::XbpPtr part = xbp::partOf(v);
    return part ? part->widget() : nullptr;
}

}  // namespace zev::gra

#include "platform/xbp/field_style.h"

#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QWidget>

namespace zev::xbp {

namespace {

// The panel is drawn over the field's own background: the repaint fills the field with its
// background brush before the field paints, when the field fills its background with an
// opaque colour. Then what the panel leaves depends only on that colour, the option and the
// painter's settings, and a picture of it made once on an image of the same format is what
// drawing it again would give. Any other case is drawn as usual.
class FieldStyle : public QProxyStyle {
public:
    explicit FieldStyle(QStyle* base) : QProxyStyle(base), panels_(kCacheBytes) {}

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override {
        if (pe == PE_PanelLineEdit && drawCachedPanel(opt, p, w)) return;
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }

private:
    static constexpr int kCacheBytes = 4 << 20;

    // The image the painter draws on (the window's backing store), null when it is none.
    static const QImage* targetImage(QPainter* p) {
        QPaintEngine* engine = p->paintEngine();
        if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
        QPaintDevice* d = engine->paintDevice();
        return d && d->devType() == QInternal::Image ? static_cast<const QImage*>(d) : nullptr;
    }

    // The colour the field is filled with before it paints; invalid when there is none.
    static QColor filledBackground(const QWidget* w) {
        if (!w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) ||
            w->testAttribute(Qt::WA_NoSystemBackground) || w->testAttribute(Qt::WA_StyledBackground))
            return {};
        const QBrush& b = w->palette().brush(w->backgroundRole());
        if (b.style() != Qt::SolidPattern || b.color().alpha() != 255) return {};
        return b.color();
    }

    static bool plainPainter(QPainter* p) {
        const QTransform& t = p->deviceTransform();
        return t.type() <= QTransform::TxTranslate && t.dx() == int(t.dx()) && t.dy() == int(t.dy()) &&
               p->opacity() == 1.0 && p->compositionMode() == QPainter::CompositionMode_SourceOver;
    }

    bool drawCachedPanel(const QStyleOption* opt, QPainter* p, const QWidget* w) const {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(opt);
        if (!frame || !w || p->device() != w || opt->rect.isEmpty() || !plainPainter(p)) return false;
        const QImage* target = targetImage(p);
        if (!target || target->devicePixelRatio() != 1.0) return false;
        const QColor background = filledBackground(w);
        if (!background.isValid()) return false;
        if (opt->palette.brush(QPalette::Base).style() != Qt::SolidPattern) return false;

        const QByteArray key = cacheKey(*frame, *target, background, p->renderHints());
        const QImage* cached = panels_.object(key);
        if (!cached) {
            auto* img = new QImage(opt->rect.size(), target->format());
            img->fill(background);
            QPainter ip(img);
            ip.setRenderHints(p->renderHints());
            QStyleOptionFrame at(*frame);
            at.rect.moveTo(0, 0);
            QProxyStyle::drawPrimitive(PE_PanelLineEdit, &at, &ip, w);
            ip.end();
            cached = img;
            if (!panels_.insert(key, img, static_cast<int>(img->sizeInBytes()))) return false;
        }
        p->drawImage(opt->rect.topLeft(), *cached);
        return true;
    }

    static QByteArray cacheKey(const QStyleOptionFrame& f, const QImage& target, const QColor& background,
                               QPainter::RenderHints hints) {
        QByteArray key;
        key.reserve(64 + QPalette::NColorRoles * 4);
        auto add = [&key](quint32 v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
        add(quint32(f.rect.width()));
        add(quint32(f.rect.height()));
        add(quint32(target.format()));
        add(quint32(f.state));
        add(quint32(f.direction));
        add(quint32(f.lineWidth));
        add(quint32(f.midLineWidth));
        add(quint32(f.features));
        add(quint32(f.frameShape));
        add(quint32(hints));
        add(background.rgba());
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            add(f.palette.color(static_cast<QPalette::ColorRole>(r)).rgba());
        return key;
    }

    mutable QCache<QByteArray, QImage> panels_;
};

}  // namespace

QStyle* makeFieldStyle() {
    QStyle* fusion = QStyleFactory::create("Fusion");
    return fusion ? new FieldStyle(fusion) : nullptr;
}

}  // namespace zev::xbp

// Drawing of items through QPainter: page units are mapped with the space's transform; texts
// are drawn with the reference font scaled to their size, so their advance is the measured one.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/gra/device.h"
#include "platform/gra/palette.h"
#include "platform/gra/text_metrics.h"

namespace zev::gra {

namespace {

QPointF map(const GraMapping& m, GraPoint p) { return m.toDevice.map(QPointF(p.x, p.y)); }

QRectF mapRect(const GraMapping& m, const GraRect& r) {
    return QRectF(map(m, {r.x1, r.y1}), map(m, {r.x2, r.y2})).normalized();
}

QPen penFor(const LineAttrs& a, const GraMapping& m, double deviceDpi) {
    if (a.color == GRA_CLR_TRANSPARENT) return QPen(Qt::NoPen);
    // Width 1 is the thinnest line: one pixel, at least 0.1 mm on fine devices.
    double w = std::max(1.0, deviceDpi / 254.0);
    if (a.width > 1) w = std::max(w, a.width * std::abs(m.toDevice.m11()));
    QPen pen(graColor(a.color), w);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::SolidLine, Qt::DotLine, Qt::DashLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine};
    if (a.type >= 0 && a.type < 6) pen.setStyle(styles[a.type]);
    return pen;
}

void drawText(QPainter& p, const TextItem& t, const GraMapping& m) {
    const double em = emSize(t.font.spec, m.unitsPerInch);
    const TextExtent ext = measureText(t.font.spec, t.text, m.unitsPerInch);
    GraPoint pos = t.pos;
    if (t.attrs.hAlign == GRA_HALIGN_CENTER) pos.x -= ext.width / 2;
    else if (t.attrs.hAlign == GRA_HALIGN_RIGHT) pos.x -= ext.width;
    if (t.attrs.vAlign == GRA_VALIGN_TOP) pos.y -= ext.ascent;
    else if (t.attrs.vAlign == GRA_VALIGN_HALF) pos.y -= (ext.ascent - ext.descent) / 2;
    else if (t.attrs.vAlign == GRA_VALIGN_BOTTOM) pos.y += ext.descent;

    if (t.attrs.bgMixMode == 2 && t.attrs.backColor != GRA_CLR_TRANSPARENT) {
        QRectF bg = mapRect(m, {pos.x, pos.y - ext.descent, pos.x + ext.width, pos.y + ext.ascent});
        p.fillRect(bg, graColor(t.attrs.backColor));
    }
    const double f = em / kReferencePixelSize;
    p.save();
    p.translate(map(m, pos));
    p.scale(std::abs(m.toDevice.m11()) * f, std::abs(m.toDevice.m22()) * f);
    p.setFont(referenceFont(t.font.spec));
    p.setPen(graColor(t.attrs.color));
    p.drawText(QPointF(0, 0), toQString(t.text));
    p.restore();
}

void drawBox(QPainter& p, const BoxItem& b, const GraMapping& m, double dpi) {
    const QRectF r = QRectF(map(m, b.p1), map(m, b.p2)).normalized();
    if (b.fill & GRA_FILL) {
        if (b.area.color != GRA_CLR_TRANSPARENT) p.fillRect(r, graColor(b.area.color));
    }
    if (b.fill & GRA_OUTLINE || b.fill == 0) {
        p.setPen(penFor(b.line, m, dpi));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void drawBitmap(QPainter& p, const BitmapItem& b, const GraMapping& m) {
    if (!b.image || b.image->isNull()) return;
    QRectF src(0, 0, b.image->width(), b.image->height());
    if (b.source.width() != 0 && b.source.height() != 0) {
        // Source rectangles count from the bitmap's lower left corner, as page units do.
        const double h = b.image->height();
        src = QRectF(QPointF(b.source.x1, h - b.source.y2), QPointF(b.source.x2, h - b.source.y1)).normalized();
    }
    p.drawImage(mapRect(m, b.target), *b.image, src);
}

}  // namespace

void renderItem(QPainter& p, const GraItem& item, const GraMapping& m, double deviceDpi) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (m.clip) p.setClipRect(mapRect(m, *m.clip));
    std::visit(
        [&](const auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, TextItem>) drawText(p, it, m);
            else if constexpr (std::is_same_v<T, LineItem>) {
                p.setPen(penFor(it.attrs, m, deviceDpi));
                p.drawLine(map(m, it.p1), map(m, it.p2));
            } else if constexpr (std::is_same_v<T, BoxItem>) drawBox(p, it, m, deviceDpi);
            else if constexpr (std::is_same_v<T, BitmapItem>) drawBitmap(p, it, m);
            // Clip items change the space's clip state; they draw nothing themselves.
        },
        item);
    p.restore();
}

void PainterDevice::drawItem(const GraItem& item, const GraMapping& m) {
    if (QPainter* p = painter()) renderItem(*p, item, m, dpi());
}

}  // namespace zev::gra

#include "platform/xbp/texture_fill.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QVariant>
#include <QWidget>

namespace zev::xbp {

namespace {
constexpr const char* kTiles = "zevTilesOwnTexture";
}

void tilesOwnTexture(QWidget* w) {
    w->setProperty(kTiles, true);
    syncTextureFill(w);
}

bool fillsWithTexture(const QWidget* w) {
    return w->autoFillBackground() && w->palette().brush(w->backgroundRole()).style() == Qt::TexturePattern;
}

void syncTextureFill(QWidget* w) {
    if (w->property(kTiles).toBool()) w->setAttribute(Qt::WA_OpaquePaintEvent, fillsWithTexture(w));
}

void paintTexture(QWidget* w, const QRegion& dirty) {
    if (!w->testAttribute(Qt::WA_OpaquePaintEvent) || !fillsWithTexture(w)) return;
    const QImage img = w->palette().brush(w->backgroundRole()).textureImage();
    if (img.isNull()) return;
    const int tw = img.width(), th = img.height();
    QPainter p(w);
    for (const QRect& r : dirty) {
        p.setClipRect(r);
        for (int y = r.top() - r.top() % th; y <= r.bottom(); y += th)
            for (int x = r.left() - r.left() % tw; x <= r.right(); x += tw) p.drawImage(x, y, img);
    }
}

}  // namespace zev::xbp

#include "platform/gra/simple_devices.h"

#include <QPainter>

namespace zev::gra {

ImageDevice::ImageDevice(QSize pixels, double dpi) : image_(pixels, QImage::Format_ARGB32_Premultiplied), dpi_(dpi) {
    image_.fill(Qt::white);
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    image_.setDotsPerMeterX(dpm);
    image_.setDotsPerMeterY(dpm);
}

ImageDevice::~ImageDevice() = default;

QPainter* ImageDevice::painter() {
    // One painter for the device's life; the image is complete whenever Qt flushes it, and
    // QImage painting is synchronous.
    if (!painter_) painter_ = std::make_unique<QPainter>(&image_);
    return painter_.get();
}

RecordingDevice::RecordingDevice(QSizeF sizeMm, double dpi) : sizeMm_(sizeMm), dpi_(dpi) {}

void RecordingDevice::drawItem(const GraItem& item, const GraMapping&) { items.push_back(item); }

}  // namespace zev::gra

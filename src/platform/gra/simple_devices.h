// The image device (drawing into a QImage) and the recording device (no output; it keeps
// what it was given, so a space can be tested without any toolkit output).
#pragma once

#include <QImage>
#include <vector>

#include "platform/gra/device.h"
#include "platform/gra/recorder.h"

namespace zev::gra {

class ImageDevice : public PainterDevice {
public:
    // A white image of the given pixel size and resolution.
    explicit ImageDevice(QSize pixels, double dpi = 96);
    ~ImageDevice() override;
    std::string deviceKind() const override { return "image"; }
    QSizeF areaPixels() const override { return QSizeF(image_.size()); }
    double dpi() const override { return dpi_; }
    QImage& image() { return image_; }

protected:
    QPainter* painter() override;

private:
    QImage image_;
    double dpi_;
    std::unique_ptr<QPainter> painter_;
};

class RecordingDevice : public GraDevice {
public:
    // A device whose area is `sizeMm` (default A4) at `dpi`.
    explicit RecordingDevice(QSizeF sizeMm = QSizeF(210, 297), double dpi = 254);
    std::string deviceKind() const override { return "recording"; }
    QSizeF areaPixels() const override { return sizeMm_ * (dpi_ / 25.4); }
    double dpi() const override { return dpi_; }
    void drawItem(const GraItem& item, const GraMapping& m) override;

    std::vector<GraItem> items;

private:
    QSizeF sizeMm_;
    double dpi_;
};

}  // namespace zev::gra

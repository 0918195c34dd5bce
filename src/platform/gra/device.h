// Output devices of presentation spaces: windows, printers (system, PDF, recording), PDF
// files, images and the recording device. A device receives items in the page units of the
// space that draws, together with the mapping of those units onto its own pixels.
#pragma once

#include <QSizeF>
#include <QTransform>
#include <optional>
#include <string>

#include "platform/gra/gra_types.h"
#include "platform/rt/object.h"

class QPainter;

namespace zev::gra {

struct GraMapping {
    QTransform toDevice;            // page units -> device pixels, y flipped
    double unitsPerInch = 254;      // of the page units (font sizes)
    std::optional<GraRect> clip;    // clip box in page units, when a clip path is set
};

class GraDevice : public Object {
public:
    // "window", "printer", "pdf", "image" or "recording".
    virtual std::string deviceKind() const = 0;
    // The printer name, the file, or the kind.
    virtual std::string deviceName() const { return deviceKind(); }
    // Drawable area in device pixels (the printable area of a print device).
    virtual QSizeF areaPixels() const = 0;
    // Device pixels per inch.
    virtual double dpi() const = 0;
    // Current page of a document (1 = first), 0 for devices without pages.
    virtual int pageNumber() const { return 0; }
    // False while the device takes no output (a printer outside a document).
    virtual bool accepting() const { return true; }
    // Renders one item.
    virtual void drawItem(const GraItem& item, const GraMapping& m) = 0;

    const ClassDesc& classDesc() const override;
    static const ClassDesc& deviceDesc();
};

using GraDevicePtr = std::shared_ptr<GraDevice>;

// A device that draws through a QPainter while one is available.
class PainterDevice : public GraDevice {
public:
    void drawItem(const GraItem& item, const GraMapping& m) override;

protected:
    // The painter to draw with now; nullptr when the device cannot draw at the moment
    // (a printer without an open document).
    virtual QPainter* painter() = 0;
};

// Renders one item with a painter (shared by all painter devices).
void renderItem(QPainter& p, const GraItem& item, const GraMapping& m, double deviceDpi);

}  // namespace zev::gra

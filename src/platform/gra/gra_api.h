// The drawing layer's entry points for other layers: values to objects, bitmap loading and
// drawing, and the registration of the Gra functions and classes in the function registry.
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "platform/gra/device.h"
#include "platform/gra/pres_space.h"
#include "platform/gra/xbp_font.h"

namespace zev::gra {

// The device a value stands for: a device object (printer, ...) or a window part (its
// window device); nullptr otherwise.
GraDevicePtr deviceOf(const Value& v);
XbpPresSpacePtr presSpaceOf(const Value& v);
XbpFontPtr fontOf(const Value& v);

// Loads a BMP, JPG, PNG or GIF file (cp850 name, relative to the working directory);
// null when it cannot be read.
std::shared_ptr<const QImage> loadImageFile(const std::string& cp850Name);

// Hands the textures 1001-1019 to the window layer's bitmap resources (XbpBitmap:load).
void installBitmapResources();

// Draws a bitmap stretched into `target` (page units) of a space; `source` in bitmap pixels
// from its lower left ({0,0,0,0}: all of it).
void drawBitmap(XbpPresSpace& ps, std::shared_ptr<const QImage> image, const std::string& file,
                const GraRect& target, const GraRect& source = {});

// Registers GraStringAt, GraLine, GraBox, GraCaptionStr, GraSetFont, GraSetAttrArea,
// GraSetAttrLine, GraSetAttrString, GraQueryTextBox, GraSegOpen, GraSegClose, GraSegDraw,
// GraSegDestroy, GraSegDrawMode, GraBitmap, GraPathBegin, GraPathEnd, GraPathClip and the
// classes XbpPresSpace, XbpFont, XbpPrinter; hands the textures to the window layer and
// installs its bitmap drawing hook (XbpBitmap:draw). Calling it again changes nothing.
void registerGraFunctions();

}  // namespace zev::gra

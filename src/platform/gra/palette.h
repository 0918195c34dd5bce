// Colour numbers of the drawing calls to real colours, through the window layer's one colour
// table; only colour 0, the background, is white paper on every device.
#pragma once

#include <QColor>

namespace zev::gra {

QColor graColor(int colorNumber);

}  // namespace zev::gra

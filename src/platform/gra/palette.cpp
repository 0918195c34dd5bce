#include "platform/gra/palette.h"

#include "platform/gra/gra_types.h"
#include "platform/xbp/look.h"

namespace zev::gra {

QColor graColor(int n) {
    // Colour 0 of a presentation space is the page (or window) background: white paper.
    // Every other number means on paper what it means on screen (one table, the window
    // layer's).
    if (n == GRA_CLR_BACKGROUND) return QColor(255, 255, 255);
    return xbp::windowColor(n);
}

}  // namespace zev::gra

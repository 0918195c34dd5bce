// The program's widget style: Fusion, with the panels of entry fields (face and frame) drawn
// from a cache. An entry field repaints as a whole whenever its text changes, and drawing its
// rounded, smoothed frame anew is the slowest part of that; a record move changes most
// fields of a screen. The cached panel is the same picture, pixel for pixel.
#pragma once

class QStyle;

namespace zev::xbp {

// A new Fusion style with the panel cache (owned by the caller, e.g. QApplication::setStyle).
QStyle* makeFieldStyle();

}  // namespace zev::xbp

// Work on the side that a window's first appearance should not compete with.
#pragma once

#include <functional>

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

// Runs `then` once, after the top-level `window` has been exposed and painted for the first
// time and the events waiting then are handled: on a timer without delay, started at the
// window's first expose or paint (at once when it is exposed already). Nothing runs when the
// window goes before that. For work such as loading libraries ahead, which would otherwise
// take processor and loader from the window's first drawing.
void afterFirstPaint(const XbpPtr& window, std::function<void()> then);

}  // namespace zev::xbp

// Work on the side that a window's first appearance should not compete with.
#pragma once

#include <functional>

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

// How long a window that has drawn must draw nothing more before it counts as settled:
// longer than the drawing that follows a window's first paint (the window manager's focus,
// the fields' second pass), shorter than a text cursor's blink.
constexpr int kSettleQuietMs = 50;

// Runs `then` once, after the top-level `window` has been exposed and drawn for the first
// time and has then drawn nothing for `quietMs`, and the window system has shown what it was
// sent (a round trip to it). Every expose, paint or update of the window before that starts
// the quiet time again. Nothing runs when the window goes before that. For work such as
// loading libraries ahead, which would otherwise take processor and loader from the window's
// first drawing, or from the window system while it puts that drawing on the screen.
void afterFirstPaint(const XbpPtr& window, std::function<void()> then, int quietMs = kSettleQuietMs);

namespace detail {
// The same with the round trip to the window system given: QGuiApplication::sync(), which
// handles events while it waits.
void afterFirstPaint(const XbpPtr& window, std::function<void()> then, int quietMs, std::function<void()> roundTrip);
}  // namespace detail

}  // namespace zev::xbp

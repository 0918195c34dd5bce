// The keyboard of the window system when a window of the program goes away.
#pragma once

#include <functional>

class QWidget;

namespace zev::xbp::detail {

// Called to hide the window `leaving`: it is taken off the screen at once, and when it has
// the window system's keyboard, the window `next` (shown, of this program) gets it in the same
// breath; then `takeOffScreen` hides it as Qt does. Left to the window manager, the keyboard
// belongs to no window of the program until the manager focuses one, and what is typed
// meanwhile never reaches the program. Does nothing (nor hides) without an X11 display.
void handKeyboardOn(const QWidget* leaving, const QWidget* next, const std::function<void()>& takeOffScreen);

// Called when the window `closed` is closed for good: the keys the window system still
// delivers to it (typed before the keyboard moved) and that Qt reads from now on go to the
// window `next`, as if typed there. Those Qt read before reach `closed` while it is not yet
// deleted; the application's input filter (events.cpp) takes them.
void redirectKeysOfClosedWindow(const QWidget* closed, const QWidget* next);

}  // namespace zev::xbp::detail

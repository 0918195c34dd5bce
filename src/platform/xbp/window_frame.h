// The frame the window manager puts around a top-level window, known before one is shown.
#pragma once

#include <QMargins>
#include <optional>

namespace zev::xbp::detail {

// Asks the window manager which frame it puts around an ordinary top-level window, for a
// small window of its own that is never shown, and waits a little for the answer. Empty when
// nobody can tell (no X11 display, a window manager that does not answer such a request, no
// answer in time).
std::optional<QMargins> windowManagerFrame();

}  // namespace zev::xbp::detail

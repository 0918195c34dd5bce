// The pixel memory of a top-level window, made ready ahead of its first paint.
#pragma once

class QWidget;

namespace zev::xbp {

// Makes the backing store of a top-level window that has its native window at the window's
// size now, before its first paint, and has the system supply its pixel memory on a thread
// of its own meanwhile (once for each memory a store gets). Fresh memory is supplied page by
// page at its first touch, which for a large window is a good part of its first paint; here
// it overlaps the building of the window's content and the wait for the window to be
// mapped. Nothing is drawn: the first paint draws every pixel as before. A window whose size
// changes before it is painted gets a new store as usual.
void prepareWindowMemory(QWidget* window);

}  // namespace zev::xbp

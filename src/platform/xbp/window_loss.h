// A window of the program that vanishes from outside: another X client destroyed it (a
// tool such as xdotool, a window manager gone wrong). The program cannot be reached any more
// although it runs on; the queue's reader then ends it like "end the program at once", so
// its tables are committed and closed and the next start finds them free.
//
// A display connection that breaks (the X server ends, xkill) needs nothing here: Qt then
// ends the process with exit(), and the program's exit handler closes the tables.
#pragma once

namespace zev::xbp::detail {

// Watches the native window events for a destroyed top-level window (X11 only; once).
void watchWindowLoss();
// Ends the program (QuitProgram) when a window was lost; called by the queue's reader.
void endWhenWindowLost();

}  // namespace zev::xbp::detail

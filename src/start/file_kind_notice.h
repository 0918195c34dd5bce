// The clerk's side of a name of the program's under which lies no plain file (a FIFO, a
// directory, a link): the engine leaves it alone and tells it once (rdd::setNoPlainFileHook).
// Each is noted in the error log at once; those met while the program starts (its look at
// the journals and its clean-ups) are shown in one box before the case window.
#pragma once

namespace zev::start {

// Installs the notice as the engine's hook (the start of the table engine does).
void installNoPlainFileNotice();
// Shows what was met since the start began, in one box, once; later ones go to the log only.
void showNoPlainFilesMet();
extern const char* const kNoPlainFileTitle;

}  // namespace zev::start

// The fonts of the first window read ahead on a thread of their own.
#pragma once

#include <thread>

namespace zev::xbp {

// While it lives, a thread of its own finds and reads the fonts the windows use by default
// (the font list of the system, the font files, their measures), so that the first window
// built afterwards does not wait for them. Nothing is drawn and no setting changes. Without
// a graphical application or without a thread to be had, nothing happens. Waits for the
// thread when it ends.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace zev::xbp

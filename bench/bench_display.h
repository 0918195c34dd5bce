// What a user sees on an X display, for the benchmarks of the program's screens: input sent
// through the X server (XTEST) as a keyboard or mouse would send it, and the moments the X
// server reports drawing into the windows of one process (DAMAGE), so a figure runs from the
// key or click to the last drawing it caused. Every top-level window created after the watch
// starts is followed; drawing counts when the window belongs to the watched process
// (_NET_WM_PID, which Qt sets on its windows).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace zev::bench {

// The monotonic clock in nanoseconds.
int64_t monotonicNs();

// A window's place on the screen and its size, without the window manager's frame.
struct WindowGeometry {
    int x, y, w, h;
};

class DisplayWatch {
public:
    // Connects to $DISPLAY; ok() tells whether it and both extensions are there.
    DisplayWatch();
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
    bool ok() const { return ok_; }
    std::string problem() const { return problem_; }

    // Drawing of this process's windows counts from now on (earlier drawing is forgotten).
    void follow(pid_t pid);
    // Reads the display's events until drawing has been quiet for `quietMs` (after at least
    // one drawing, and, when `untilMapped` is given, after a window of that title is
    // mapped), or `limitMs` passed. `meanwhile` runs between reads (an application in the
    // same process paints then). Answers the moment of the last drawing, 0 when none.
    int64_t lastDrawing(int quietMs, int limitMs, const std::string& untilMapped = {},
                        const std::function<void()>& meanwhile = {});

    // The geometry of the mapped window whose title contains `title`, if there is one.
    std::optional<WindowGeometry> windowGeometry(const std::string& title);

    // A key pressed and released (an X keysym, e.g. 0xff56 for Page Down).
    void key(uint32_t keysym);
    // The left button clicked at a point of the screen.
    void click(int x, int y);

private:
    void read(const std::function<void()>& meanwhile, int waitMs);
    bool counts(uint32_t window);
    bool mappedTitle(const std::string& title);

    xcb_connection_t* c_ = nullptr;
    bool ok_ = false;
    std::string problem_;
    uint32_t root_ = 0;
    uint8_t damageEvent_ = 0;
    pid_t pid_ = 0;
    std::map<uint32_t, uint32_t> windows_;  // window -> the process it belongs to
    int64_t last_ = 0;                   // the last drawing of the process's windows
    uint64_t drawings_ = 0;
};

}  // namespace zev::bench

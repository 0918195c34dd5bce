// The scripted user for GUI tests: a test installs actions that AppEvent takes, one at a
// time, whenever the event queue is empty, so nested modal loops run as for a real user.
// Keys go through Qt as native key events to the focused control, clicks and wheel turns as
// native mouse events on a part; checks are callbacks run at their turn; answers press the button of
// the standard dialog that is open. When the program waits for input and the script has
// no action left, AppEvent throws ScriptExhausted instead of hanging. A short pause that a
// key may end (Inkey(n), the retry pauses) takes only an action made with pauseKey; any
// other next action waits until the pause is over.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>
#include <stdexcept>
#include <string>

#include "platform/xbp/xbppart.h"

class QWidget;

namespace zev::xbp {

struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ScriptedUser {
public:
    using PartFn = std::function<XbpPtr()>;

    // Types each byte of a cp850 text as a key (a character, or a control code 1..27).
    ScriptedUser& type(const std::string& cp850Text);
    // One key by its number (Enter 13, Shift+Tab 131081, Alt+F4 327795, ...).
    ScriptedUser& key(int nKey);
    // Keys typed one after another, `gapMs` apart (0: all at once, before the program reads
    // the first), the program running meanwhile. Each goes where the window system delivers
    // it: to the focus widget of the window it has activated when the key comes; with
    // `lateFocus` every key goes to the widget that had the focus at the first key (a window
    // manager that has not yet given a new window the focus). The script waits for them.
    ScriptedUser& typeAhead(std::vector<int> keys, int gapMs, bool lateFocus = false);
    // True while keys of typeAhead are still to come.
    bool keysUnderway() const { return *underway_ > 0; }
    // A key pressed while the program pauses (it ends the pause); with no window open it
    // goes to the text console nobody sees. In a wait for input it acts as key().
    ScriptedUser& pauseKey(int nKey);
    // A left (or right) click on a part, at a point in part coordinates (default: centre).
    ScriptedUser& click(PartFn part, bool right = false);
    ScriptedUser& clickAt(PartFn part, XbpPoint pos, bool right = false);
    // The mouse wheel turned over the centre of a part (notches > 0: away from the user).
    ScriptedUser& wheel(PartFn part, int notches);
    ScriptedUser& doubleClick(PartFn part);
    ScriptedUser& doubleClickAt(PartFn part, XbpPoint pos);
    ScriptedUser& click(const XbpPtr& part) { return click([part] { return part; }); }
    // A callback run in its turn (assertions, or anything a user cannot do with keys). It
    // acts as the program: what it posts or moves is not the user's input.
    ScriptedUser& check(std::function<void()> fn);
    // The same, run while the program pauses (a notice it shows while it waits).
    ScriptedUser& checkInPause(std::function<void()> fn);
    // Presses the button with this answer code in the standard dialog that is open.
    ScriptedUser& answer(int code);
    // Closes the window through the window manager's close button (a native close request).
    ScriptedUser& closeWindow(PartFn window);

    size_t remaining() const { return actions_.size(); }
    bool done() const { return actions_.empty(); }

    // Installs this script as the running one (one at a time); uninstall() removes it.
    void install();
    static void uninstall();
    static ScriptedUser* current();

    // Takes the next action; false when there is none.
    bool step();
    // Takes the next action when it was made for a pause; false otherwise.
    bool stepInPause();

private:
    struct Action {
        std::function<void()> run;
        bool inPause = false;
    };
    ScriptedUser& add(std::function<void()> run, bool inPause = false);
    std::deque<Action> actions_;
    std::shared_ptr<int> underway_ = std::make_shared<int>(0);
};

// Sends a native key (press and release) through Qt to the focused control.
void sendNativeKey(int nKey);
// Sends a native key (press and release) through Qt to a widget.
void sendNativeKeyTo(QWidget* widget, int nKey);
// Sends a native click through Qt to a part at a point in part coordinates; the focus goes
// where Qt gives it for a click of the user.
void sendNativeClick(const XbpPtr& part, XbpPoint pos, bool right = false, bool dbl = false);
// Turns the wheel over a part at a point in part coordinates, the focus as for a user's turn.
void sendNativeWheel(const XbpPtr& part, XbpPoint pos, int notches);

// Saves a picture of the part's window to a PNG file; false when it fails.
bool screenshot(const XbpPtr& part, const std::string& pngPath);

namespace detail {
// Standard dialogs register how to answer them while they are open (innermost last).
void pushAnswerer(std::function<bool(int)> answerer);
void popAnswerer();
}  // namespace detail

}  // namespace zev::xbp

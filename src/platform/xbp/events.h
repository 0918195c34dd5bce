// The program's event queue. An application-wide Qt event filter turns key presses, mouse
// clicks, focus changes, activations and close requests into queue events and swallows the
// native event; AppEvent pumps Qt until the queue holds an event. Every screen runs its own
// loop over AppEvent; there is no QDialog::exec.
//
// Targets: an event posted without a target goes to the application window at the time of
// posting, which is the topmost window of the modal stack (or the window set with
// SetAppWindow when no window is modal). An event whose target has been destroyed before it
// is read is dropped, so a close meant for a sub-screen can never reach the main window.
#pragma once

#include <cstddef>
#include <string>

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

// Event numbers.
enum XbeEvent : int {
    xbe_None = 0,
    xbeP_None = 1048577,  // the neutral event: handleEvent does nothing with it
    xbeP_Keyboard = 1048580,
    xbeP_Close = 1048581,
    xbeP_Activate = 1048582,
    xbeP_SetInputFocus = 1048583,
    xbeP_KillInputFocus = 1048584,
    xbeP_SetDisplayFocus = 1048585,
    xbeP_KillDisplayFocus = 1048586,
    xbeP_Paint = 1048587,
    xbeP_Resize = 1048588,
    xbeP_Move = 1048589,
    xbeP_Quit = 1048590,
    xbeP_ItemSelected = 1048592,
    xbeP_ItemMarked = 1048593,
    xbeP_TabActivate = 1048594,
    xbeP_Scroll = 1048595,
    xbeP_EndSpin = 1048596,
    xbeM_LbDown = 1048600,
    xbeM_LbUp = 1048601,
    xbeM_LbDblClick = 1048602,
    xbeM_RbDown = 1048603,
    xbeM_RbUp = 1048604,
    xbeM_Motion = 1048605,
    // The mouse wheel over a browse, posted to the browse: mp1 the position, mp2 the notches
    // (positive: turned away from the user, the rows above).
    xbeM_Wheel = 1048606,
    // A click on a cell of a browse, posted by the cell to its browse: mp1 {row, column}. The
    // browse moves there when it handles the event, so a row chosen with the mouse reaches
    // the screen's event loop as a row chosen with the keys does.
    xbeP_CellClicked = 1048607,
    xbeDBO_Notify = 1049600,  // database notification (DbNotification)
    xbeP_User = 134217728,    // the program's own events start here (the list event)
};

// Scroll commands (first element of mp1's second item of a scroll event).
enum XbpScrollCmd : int {
    XBPSB_PREVPOS = 1, XBPSB_NEXTPOS = 2, XBPSB_PREVPAGE = 3, XBPSB_NEXTPAGE = 4,
    XBPSB_SLIDERTRACK = 5, XBPSB_ENDTRACK = 6, XBPSB_ENDSCROLL = 7
};

// Creates the QApplication when there is none (tests and tools). Safe to call often.
void ensureApp();

// Waits for the next event (timeout in 1/100 s; 0 waits without limit). Returns the event
// number, 0 (xbe_None) when the time ran out. mp1, mp2 and oXbp receive its parameters.
int AppEvent(Value& mp1, Value& mp2, XbpPtr& oXbp, int timeoutHundredths = 0);
// Appends an event; without target it goes to the application window (see above).
void PostAppEvent(int nEvent, const Value& mp1 = {}, const Value& mp2 = {},
                  const XbpPtr& target = nullptr);
// The event read last by AppEvent (and its parameters).
int LastAppEvent(Value* mp1 = nullptr, Value* mp2 = nullptr, XbpPtr* oXbp = nullptr);

// Focus: SetAppFocus(o) gives o the input focus (the notifications follow in queue order)
// and returns the part that had it; SetAppFocus() only reads.
XbpPtr SetAppFocus(const XbpPtr& o = nullptr);
XbpPtr focusPart();
// The control a click of the user has focused while the program was busy: Qt moved the focus
// at once, the program has not read the click's focus note yet (nullptr when there is none).
// What the program does with the events queued before the click must not take it back.
XbpPtr clickedFocus();
// The application window: SetAppWindow(o) sets the base application window and returns the
// previous application window; SetAppWindow() reads the current one (the top modal window
// while one is modal).
XbpPtr SetAppWindow(const XbpPtr& o = nullptr);
XbpPtr appWindow();

// The desktop: parent of the top-level windows, its size from the screen.
XbpPtr AppDesktop();
// Test API: fixes the desktop size (tests use 800 x 600 unless they say otherwise).
void setDesktopSize(XbpSize s);
XbpSize desktopSize();

// The application-wide block per key code (no part of the program registers one).
Value setKeyBlock(int nKey, const Value& block);
Value keyBlock(int nKey);

// The modal stack: an application-modal window disables every other top-level window.
void modalPush(const XbpPtr& window);
void modalRemove(const XbpPart* window);
XbpPtr modalTop();
bool isModal(const XbpPart* window);

// While it lives, the keys typed before it began wait in the queue and are read once it ends,
// in their order: a notice the program shows on its own while it works (a save that waits)
// acts only on keys typed while it is shown; the keys typed before it belong to what comes
// after the work. What the window system has delivered when it begins counts as typed before.
class KeysForLater {
public:
    KeysForLater();
    ~KeysForLater();
    KeysForLater(const KeysForLater&) = delete;
    KeysForLater& operator=(const KeysForLater&) = delete;

private:
    unsigned long long mark_;
};

// Drops the keys typed so far and not yet read (what the window system has delivered counts as
// typed): a message that tells of a failure takes only the keys typed while it is shown, as
// those typed before it were meant for what failed.
void dropTypedAhead();

// Queue inspection and reset (tests).
size_t pendingEvents();
void clearEvents();
// Forgets focus, application window, modal stack, queue and the text-mode keyboard state
// (buffer, key actions, last key) (tests, between cases).
void resetEventState();

// Helpers for the parts: the native side notifies the queue.
namespace detail {
// Focus moved to `part` (nullptr: to nothing of ours): posts kill/set notifications.
void noteFocus(XbpPart* part);
// A top-level window was activated/deactivated.
void noteActive(XbpPart* window);
// A top-level window was created (the modal stack decides whether it takes input).
void noteTopLevel(XbpPart* window);
// A top-level window is about to be closed by the program (before it is hidden).
void noteClosing(XbpPart* window);
// The part is being destroyed: forget it everywhere, its queued events too (the caller keeps
// the part alive while it runs).
void forget(XbpPart* part);
// True while a replayed native event is being delivered (the filter lets it through).
bool replaying();
// Replays the native mouse event recorded with the event being handled into the widget it
// was meant for; false when none is recorded for this part and event.
bool replayNativeMouse(XbpPart* part, int nEvent);
struct ReplayGuard {
    ReplayGuard();
    ~ReplayGuard();
};
// While it lives, what is posted and moved is the program's, not the user's input (a test's
// own code run among the scripted user's actions).
struct ProgramGuard {
    ProgramGuard();
    ~ProgramGuard();
};
// How the reader of the queue waits: without limit, with a time limit, or in a short pause
// that only a key ends (Inkey(n), the retry pauses of the table routines).
enum class WaitKind { Forever, Timed, KeyPause };
// Called by the queue's reader when no wanted event is there: a scripted user may act
// (scripted.cpp). Answers whether it acted.
using IdleHook = bool (*)(WaitKind kind);
void setIdleHook(IdleHook hook);
// The reader under AppEvent: waits at most `limitMs` (negative: without limit, 0: looks
// once) for an event numbered `only` (0: any event). Events of other numbers stay queued in
// their order. Returns the event number, xbe_None when the time ran out.
int waitEvent(int only, long long limitMs, WaitKind kind, Value& mp1, Value& mp2, XbpPtr& oXbp);
// The parameter mp1 of the first queued event numbered `nEvent`, without taking it (Qt is
// pumped once first). False when none is queued.
bool peekEvent(int nEvent, Value& mp1);
}  // namespace detail

}  // namespace zev::xbp

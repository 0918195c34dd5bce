// XbpGetController gives a window form-like behaviour: it collects the window's data-bound
// controls (the get list) and its focus stops (the focus list) in child-list order, hooks
// some of their callbacks, moves the focus on navigation keys, runs the entry and exit
// validation of the controls, keeps the focus in a control that refuses to be left, and
// refuses to close the window or to switch tab pages meanwhile.
//
// Controller protocol (also answered by XbpGetColumn): a controlled control calls
// preValidate(self) when it gains the focus, postValidate(self) when it loses it,
// keyboard(nKey) for every key it does not consume, and reads and clears setHome.
#pragma once

#include <functional>
#include <vector>

#include "platform/rt/object.h"
#include "platform/xbp/xbppart.h"

namespace zev::editctl {

// How the focus is moving (exitState).
enum ExitState : int {
    XBP_EXITSTATE_KEY = 0,         // a key is being handled, or the focus was handed back
    XBP_EXITSTATE_BACKWARD = 1,    // Shift+Tab, Up
    XBP_EXITSTATE_FORWARD = 2,     // Tab, Enter, Down
    XBP_EXITSTATE_FIRST = 3,       // Ctrl+Home
    XBP_EXITSTATE_LAST = 4,        // Ctrl+End
    XBP_EXITSTATE_LEFT = 6,        // left without a navigation key
    XBP_EXITSTATE_REFUSED = 8,     // a refused control is being left again
    XBP_EXITSTATE_BACK_TO_LAST = 10  // the focus must go back to lastXbp
};

// The six hooked callback slots, by number.
enum ControllerSlot : int {
    CS_CLOSE = 1, CS_SETINPUTFOCUS, CS_SETDISPLAYFOCUS, CS_KILLDISPLAYFOCUS, CS_KEYBOARD,
    CS_TABACTIVATE
};

class XbpGetController;
using XbpGetControllerPtr = std::shared_ptr<XbpGetController>;

class XbpGetController : public Object {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    static XbpGetControllerPtr make(const xbp::XbpPtr& oWindow);

    // ---- exported --------------------------------------------------------------------
    XbpGetController& init(const xbp::XbpPtr& oWindow);
    // A window given here replaces the one of init.
    XbpGetController& create(const xbp::XbpPtr& oWindow = nullptr);
    XbpGetController& destroy();
    XbpGetController& read(int nPos = 1, bool lModal = true);
    XbpGetController& killRead();

    void setDisplayFocus();
    void killDisplayFocus();
    void setInputFocus();
    void close();
    void tabActivate(const Value& mp1, const Value& mp2, const xbp::XbpPtr& oTab);
    // The key of a control (oXbp: the control that reported it, when known).
    bool keyboard(int nKey, const Value& mp2 = {}, const xbp::XbpPtr& oXbp = nullptr);
    bool preValidate(const xbp::XbpPtr& oXbp = nullptr);
    bool postValidate(const xbp::XbpPtr& oXbp = nullptr);

    XbpGetController& addEditControl(const xbp::XbpPtr& oXbp);
    XbpGetController& addFocusControl(const xbp::XbpPtr& oXbp);

    xbp::XbpPtr first();
    xbp::XbpPtr last();
    xbp::XbpPtr up();
    xbp::XbpPtr down();
    xbp::XbpPtr getActive(const xbp::XbpPtr& oXbp = nullptr);
    std::vector<xbp::XbpPtr> getList() const { return aGetList_; }
    XbpGetController& setData();
    XbpGetController& getData();

    bool doPostValidate = true;
    bool setHome = false;
    int exitState() const { return exitState_; }

    // Read access for tests and the descriptor.
    const std::vector<xbp::XbpPtr>& focusList() const { return aControls_; }
    int current() const { return nCurrent_; }
    xbp::XbpPtr thisXbp() const { return thisXbp_; }
    xbp::XbpPtr lastXbp() const { return lastXbp_; }
    xbp::XbpPtr window() const { return oWindow_; }
    bool readExit() const { return readExit_; }

protected:
    XbpGetController& collect(const xbp::XbpPtr& oXbp);
    XbpGetController& saveCallBack(const xbp::XbpPtr& oXbp, int nSlot, const Value& bNew);
    Value getCallback(const xbp::XbpPtr& oXbp, int nSlot) const;
    XbpGetController& restCallBack();
    xbp::XbpPtr activate();

private:
    struct SavedCallback {
        int slot;
        xbp::XbpPtr control;
        Value callback;
    };
    using Action = std::function<void()>;

    static xbp::Slot slotOf(int nSlot);
    void makeHandlers();
    Value hooked(const Value& handler);
    // Position (1-based) of a control in the focus list / get list; 0 when absent.
    int focusPos(const xbp::XbpPtr& o) const;
    int getListPos(const xbp::XbpPtr& o) const;
    // Moves nCurrent by `step` (+1/-1, wrapping) until a visible control; ends after one round.
    void stepToStop(int step);
    bool canTakeFocusAt(int n) const;
    Action navigationAction(int nKey);
    void evalSaved(const xbp::XbpPtr& o, int nSlot, const Value& mp1 = {}, const Value& mp2 = {});
    void refuseClose();
    void runModal();

    std::vector<xbp::XbpPtr> aControls_;
    std::vector<xbp::XbpPtr> aGetList_;
    std::vector<SavedCallback> aCallback_;
    std::vector<int> aGetSet_;     // slot numbers, by slot number
    std::vector<Value> aNewCB_;    // replacement handlers, by slot number
    int nCurrent_ = 1;
    xbp::XbpPtr oWindow_;
    xbp::XbpPtr thisXbp_;
    xbp::XbpPtr lastXbp_;
    bool readExit_ = false;
    int exitState_ = XBP_EXITSTATE_KEY;
};

}  // namespace zev::editctl

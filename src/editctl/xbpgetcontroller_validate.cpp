// XbpGetController: keys, entry and exit validation, the window's focus and close hooks and
// the refused tab-page switch.
#include "editctl/xbpgetcontroller.h"

#include "editctl/messages.h"
#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/rt/tone.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpdialog.h"

namespace zev::editctl {

using namespace zev::xbp;
using namespace zev::literals;

namespace {

constexpr double kRefusedEntryTone = 500;
constexpr double kRefusedExitTone = 1000;

Value partValue(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }

bool isMinimized(const XbpPtr& w) {
    auto d = std::dynamic_pointer_cast<XbpDialog>(w);
    return d && d->frameState() == XBPDLG_FRAMESTAT_MINIMIZED;
}

// A control's own validation method, when it has one; true otherwise.
bool askControl(const XbpPtr& o, const char* method) {
    if (!o->hasMethod(method)) return true;
    Value r = o->send(method);
    return r.isLogical() && r.l();
}

bool keepsMemoMeaning(int nKey) {
    switch (nKey) {
    case xbeK_ENTER: case xbeK_UP: case xbeK_DOWN: case xbeK_CTRL_HOME: case xbeK_CTRL_END: return true;
    default: return false;
    }
}

}  // namespace

// ---- keys ---------------------------------------------------------------------------------

XbpGetController::Action XbpGetController::navigationAction(int nKey) {
    auto moveBy = [this](int state, XbpPtr (XbpGetController::*fn)()) {
        exitState_ = state;
        return [this, fn] { (this->*fn)(); };
    };
    if (nKey == xbeK_TAB) return moveBy(XBP_EXITSTATE_FORWARD, &XbpGetController::down);
    if (nKey == xbeK_SH_TAB) return moveBy(XBP_EXITSTATE_BACKWARD, &XbpGetController::up);
    if (thisXbp_ && !thisXbp_->childList().empty()) return {};
    XbpPtr focus = focusPart();
    // In a multi-line edit Enter, the arrows and Ctrl+Home/Ctrl+End edit the text: they
    // are left to the control, which only Tab and Shift+Tab leave.
    if (focus && focus->isDerivedFrom("XbpMLE") && keepsMemoMeaning(nKey)) return {};
    if (nKey == xbeK_ENTER) {
        if (thisXbp_ && thisXbp_->isDerivedFrom("XbpPushButton")) {
            PostAppEvent(xbeP_Activate, {}, {}, thisXbp_);
            setHome = false;
            return {};
        }
        return moveBy(XBP_EXITSTATE_FORWARD, &XbpGetController::down);
    }
    const bool inSle = focus && focus->isDerivedFrom("XbpSLE");
    if (nKey == xbeK_DOWN && inSle) return moveBy(XBP_EXITSTATE_FORWARD, &XbpGetController::down);
    if (nKey == xbeK_UP && inSle) return moveBy(XBP_EXITSTATE_BACKWARD, &XbpGetController::up);
    if (nKey == xbeK_CTRL_HOME) return moveBy(XBP_EXITSTATE_FIRST, &XbpGetController::first);
    if (nKey == xbeK_CTRL_END) return moveBy(XBP_EXITSTATE_LAST, &XbpGetController::last);
    setHome = false;
    Value saved = getCallback(thisXbp_, CS_KEYBOARD);
    if (!saved.isBlock()) return {};
    return [this, saved, nKey] { evalBlock(saved, {Value(nKey), Value(), partValue(thisXbp_)}); };
}

bool XbpGetController::keyboard(int nKey, const Value& mp2, const XbpPtr& oXbp) {
    auto keep = self();
    Action action;
    Value block = keyBlock(nKey);
    if (block.isBlock()) {
        action = [this, block, nKey] { evalBlock(block, {Value(nKey), Value(), partValue(thisXbp_)}); };
    }
    exitState_ = XBP_EXITSTATE_KEY;
    setHome = true;
    if (!action) {
        if (nKey == xbeK_ALT_F4) {
            PostAppEvent(xbeP_Close, {}, {}, oWindow_);
            return true;
        }
        action = navigationAction(nKey);
    }
    if (!action) return false;
    const int pos = focusPos(oXbp);
    if (pos > 0 && pos != nCurrent_) {
        nCurrent_ = pos;
        lastXbp_ = thisXbp_;
        thisXbp_ = oXbp;
    }
    action();
    return true;
}

// ---- validation ---------------------------------------------------------------------------

bool XbpGetController::preValidate(const XbpPtr& oXbpIn) {
    auto keep = self();
    XbpPtr oXbp = oXbpIn ? oXbpIn : thisXbp_;
    bool result = true;
    if (oXbp && oXbp != lastXbp_ && exitState_ != XBP_EXITSTATE_BACK_TO_LAST)
        result = askControl(oXbp, "preValidate");
    if (result) {
        if (exitState_ == XBP_EXITSTATE_BACK_TO_LAST && lastXbp_) {
            SetAppFocus(lastXbp_);
            exitState_ = XBP_EXITSTATE_KEY;
        } else {
            thisXbp_ = lastXbp_ = oXbp;
            nCurrent_ = focusPos(oXbp);
        }
        return true;
    }
    tone(kRefusedEntryTone);
    setHome = true;
    if (exitState_ == XBP_EXITSTATE_BACKWARD) up();
    else if (exitState_ == XBP_EXITSTATE_FORWARD || !lastXbp_) down();
    else SetAppFocus(lastXbp_);
    exitState_ = XBP_EXITSTATE_REFUSED;
    return false;
}

bool XbpGetController::postValidate(const XbpPtr& oXbpIn) {
    auto keep = self();
    XbpPtr oXbp = oXbpIn ? oXbpIn : thisXbp_;
    bool result = true;
    const bool skip = !doPostValidate || !oXbp || exitState_ == XBP_EXITSTATE_REFUSED ||
                      (isMinimized(oWindow_) && LastAppEvent() != xbeP_Close);
    if (!skip && oXbp->hasMethod("postValidate")) {
        const bool remembered = doPostValidate;
        doPostValidate = false;
        if (!askControl(oXbp, "postValidate")) {
            tone(kRefusedExitTone);
            result = false;
            lastXbp_ = oXbp;
            exitState_ = XBP_EXITSTATE_BACK_TO_LAST;
            if (oXbp == thisXbp_) {
                SetAppFocus(oXbp);
            } else {
                thisXbp_ = oXbp;
                nCurrent_ = focusPos(oXbp);
            }
        }
        doPostValidate = remembered;
    }
    if (exitState_ == XBP_EXITSTATE_KEY) exitState_ = XBP_EXITSTATE_LEFT;
    return result;
}

// ---- window hooks --------------------------------------------------------------------------

void XbpGetController::setInputFocus() {
    auto keep = self();
    doPostValidate = true;
    if (lastXbp_) {
        thisXbp_ = lastXbp_;
        // The clerk clicked a control of this window before the program read that the window
        // is active again: the click has the last word. Its own focus notes, read next, leave
        // the control that had the focus and enter the clicked one, with their validations.
        if (XbpPtr clicked = clickedFocus();
            clicked && clicked != lastXbp_ && oWindow_ && clicked->topLevel() == oWindow_->topLevel()) {
            if (exitState_ == XBP_EXITSTATE_BACK_TO_LAST) exitState_ = XBP_EXITSTATE_KEY;
            return;
        }
        // A control without an entry check (the notes, a button) never reports that it has the
        // focus back: the hand-back is done here, or the next field the clerk clicks would hand
        // the focus back to it.
        if (exitState_ == XBP_EXITSTATE_BACK_TO_LAST && !lastXbp_->hasMethod("preValidate"))
            exitState_ = XBP_EXITSTATE_KEY;
        SetAppFocus(lastXbp_);
        return;
    }
    if (!thisXbp_ && nCurrent_ >= 1 && nCurrent_ <= static_cast<int>(aControls_.size()))
        thisXbp_ = aControls_[nCurrent_ - 1];
    evalSaved(oWindow_, CS_SETINPUTFOCUS);
    if (thisXbp_) SetAppFocus(thisXbp_);
}

void XbpGetController::setDisplayFocus() {
    auto keep = self();
    evalSaved(oWindow_, CS_SETDISPLAYFOCUS);
    setInputFocus();
}

void XbpGetController::killDisplayFocus() {
    auto keep = self();
    doPostValidate = false;
    lastXbp_ = thisXbp_;
    thisXbp_ = nullptr;
    exitState_ = XBP_EXITSTATE_BACK_TO_LAST;
    evalSaved(oWindow_, CS_KILLDISPLAYFOCUS);
}

void XbpGetController::close() {
    auto keep = self();
    const bool remembered = doPostValidate;
    if (!thisXbp_) thisXbp_ = lastXbp_;
    doPostValidate = true;
    readExit_ = postValidate();
    doPostValidate = remembered;
    if (readExit_) {
        evalSaved(oWindow_, CS_CLOSE);
        destroy();
        return;
    }
    refuseClose();
}

void XbpGetController::refuseClose() {
    showMessage("Ungültige Daten. Bitte korrigieren bevor das Fenster geschlossen wird."_cp);
    if (auto d = std::dynamic_pointer_cast<XbpDialog>(oWindow_);
        d && d->frameState() == XBPDLG_FRAMESTAT_MINIMIZED)
        d->setFrameState(XBPDLG_FRAMESTAT_NORMALIZED);
    if (oWindow_) SetAppFocus(oWindow_);
    if (lastXbp_) SetAppFocus(lastXbp_);
}

void XbpGetController::tabActivate(const Value& mp1, const Value& mp2, const XbpPtr& oTab) {
    auto keep = self();
    if (exitState_ != XBP_EXITSTATE_BACK_TO_LAST) {
        evalSaved(oTab, CS_TABACTIVATE, mp1, mp2);
        return;
    }
    if (!thisXbp_) return;
    XbpPtr p = thisXbp_->parent();
    while (p && !p->isDerivedFrom("XbpTabPage") && p != oWindow_ && !p->isDerivedFrom("XbpIWindow"))
        p = p->parent();
    if (p) p->toFront();
}

}  // namespace zev::editctl

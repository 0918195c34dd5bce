// XbpGetController: creation, collection of the window's controls, callback bookkeeping,
// focus movement, read and destroy.
#include "editctl/xbpgetcontroller.h"

#include <QWidget>

#include <algorithm>

#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbpdialog.h"

namespace zev::editctl {

using namespace zev::xbp;

namespace {

Value partValue(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }

}  // namespace

XbpGetControllerPtr XbpGetController::make(const XbpPtr& oWindow) {
    auto c = std::make_shared<XbpGetController>();
    c->init(oWindow);
    return c;
}

XbpGetController& XbpGetController::init(const XbpPtr& oWindow) {
    oWindow_ = oWindow;
    doPostValidate = true;
    setHome = false;
    return *this;
}

XbpGetController& XbpGetController::create(const XbpPtr& oWindow) {
    aControls_.clear();
    aGetList_.clear();
    aCallback_.clear();
    nCurrent_ = 1;
    if (oWindow) oWindow_ = oWindow;
    aGetSet_ = {CS_CLOSE, CS_SETINPUTFOCUS, CS_SETDISPLAYFOCUS, CS_KILLDISPLAYFOCUS, CS_KEYBOARD,
                CS_TABACTIVATE};
    makeHandlers();
    if (oWindow_) collect(oWindow_);
    return *this;
}

// The replacement handler of each slot passes the callback's arguments on to the method of
// the same name. The handlers refer to the controller weakly (it holds them); what a window
// part gets hooked holds the controller, so it lives as long as its window's parts are
// hooked, and goes with them when the window is destroyed.
void XbpGetController::makeHandlers() {
    std::weak_ptr<XbpGetController> weak = std::static_pointer_cast<XbpGetController>(self());
    auto handler = [weak](auto method) {
        return makeBlock([weak, method](Args& a) {
            if (auto me = weak.lock()) return method(*me, a);
            return Value();
        });
    };
    aNewCB_.clear();
    aNewCB_.push_back(handler([](XbpGetController& me, Args&) {
        me.close();
        return Value();
    }));
    aNewCB_.push_back(handler([](XbpGetController& me, Args&) {
        me.setInputFocus();
        return Value();
    }));
    aNewCB_.push_back(handler([](XbpGetController& me, Args&) {
        me.setDisplayFocus();
        return Value();
    }));
    aNewCB_.push_back(handler([](XbpGetController& me, Args&) {
        me.killDisplayFocus();
        return Value();
    }));
    aNewCB_.push_back(handler([](XbpGetController& me, Args& a) {
        return Value(me.keyboard(a[0].isNum() ? static_cast<int>(a[0].n()) : 0, a[1], partOf(a[2])));
    }));
    aNewCB_.push_back(handler([](XbpGetController& me, Args& a) {
        me.tabActivate(a[0], a[1], partOf(a[2]));
        return Value();
    }));
}

Slot XbpGetController::slotOf(int nSlot) {
    switch (nSlot) {
        case CS_CLOSE: return Slot::Close;
        case CS_SETINPUTFOCUS: return Slot::SetInputFocus;
        case CS_SETDISPLAYFOCUS: return Slot::SetDisplayFocus;
        case CS_KILLDISPLAYFOCUS: return Slot::KillDisplayFocus;
        case CS_KEYBOARD: return Slot::Keyboard;
        default: return Slot::TabActivate;
    }
}

// ---- collection ------------------------------------------------------------------------

XbpGetController& XbpGetController::collect(const XbpPtr& oXbp) {
    if (!oXbp || oXbp->isDerivedFrom("XbpScrollBar")) return *this;
    const bool dialog = oXbp->isDerivedFrom("XbpDialog");
    if (dialog || oXbp->isDerivedFrom("XbpCrt")) {
        for (int n : {CS_CLOSE, CS_SETINPUTFOCUS, CS_KILLDISPLAYFOCUS, CS_SETDISPLAYFOCUS})
            saveCallBack(oXbp, n, aNewCB_[n - 1]);
    }
    if (dialog) {
        if (auto d = std::dynamic_pointer_cast<XbpDialog>(oXbp)) collect(d->drawingArea());
        return *this;
    }
    if (oXbp->hasMember("dataLink")) {
        addEditControl(oXbp);
        if (oXbp->hasMember("tabStop")) addFocusControl(oXbp);
    } else {
        if (oXbp->isDerivedFrom("XbpTabPage")) saveCallBack(oXbp, CS_TABACTIVATE, aNewCB_[CS_TABACTIVATE - 1]);
        else if (oXbp->hasMember("tabStop")) addFocusControl(oXbp);
        const std::vector<XbpPtr> kids = oXbp->childList();
        for (const XbpPtr& k : kids) collect(k);
    }
    if (oXbp->hasMember("controller")) {
        oXbp->set("controller", Value(self()));
        if (aGetList_.empty() || aGetList_.back() != oXbp) aGetList_.push_back(oXbp);
    }
    return *this;
}

XbpGetController& XbpGetController::addEditControl(const XbpPtr& oXbp) {
    if (!oXbp || getListPos(oXbp) > 0) return *this;
    aGetList_.push_back(oXbp);
    if (oXbp->hasMember("tabStop")) oXbp->tabStop = true;
    return *this;
}

XbpGetController& XbpGetController::addFocusControl(const XbpPtr& oXbp) {
    if (!oXbp || !oXbp->tabStop) return *this;
    aControls_.push_back(oXbp);
    // An entry field sends its keys through the protocol: its keyboard slot is emptied.
    const bool entryField = oXbp->isDerivedFrom("XbpGet");
    saveCallBack(oXbp, CS_KEYBOARD, entryField ? Value() : aNewCB_[CS_KEYBOARD - 1]);
    return *this;
}

// ---- callback bookkeeping ------------------------------------------------------------------

XbpGetController& XbpGetController::saveCallBack(const XbpPtr& oXbp, int nSlot, const Value& bNew) {
    aCallback_.push_back({nSlot, oXbp, oXbp->slot(slotOf(nSlot))});
    oXbp->setSlot(slotOf(nSlot), hooked(bNew));
    return *this;
}

// The block a part is given: the handler, holding the controller alive while it is hooked.
Value XbpGetController::hooked(const Value& handler) {
    if (!handler.isBlock()) return handler;
    auto me = self();
    return makeBlock([me, handler](Args& a) { return evalBlock(handler, a); });
}

Value XbpGetController::getCallback(const XbpPtr& oXbp, int nSlot) const {
    for (const auto& r : aCallback_)
        if (r.control == oXbp && r.slot == nSlot) return r.callback;
    return {};
}

XbpGetController& XbpGetController::restCallBack() {
    for (const auto& r : aCallback_) r.control->setSlot(slotOf(r.slot), r.callback);
    return *this;
}

void XbpGetController::evalSaved(const XbpPtr& o, int nSlot, const Value& mp1, const Value& mp2) {
    Value cb = getCallback(o, nSlot);
    if (cb.isBlock()) evalBlock(cb, {mp1, mp2, partValue(o)});
}

// ---- focus movement ------------------------------------------------------------------------

int XbpGetController::focusPos(const XbpPtr& o) const {
    auto it = std::find(aControls_.begin(), aControls_.end(), o);
    return (o && it != aControls_.end()) ? static_cast<int>(it - aControls_.begin()) + 1 : 0;
}

int XbpGetController::getListPos(const XbpPtr& o) const {
    auto it = std::find(aGetList_.begin(), aGetList_.end(), o);
    return (o && it != aGetList_.end()) ? static_cast<int>(it - aGetList_.begin()) + 1 : 0;
}

// A stop takes the focus when it is visible and enabled: a disabled control cannot hold the
// keyboard focus, so the moves pass over it as over an invisible one.
bool XbpGetController::canTakeFocusAt(int n) const {
    if (n < 1 || n > static_cast<int>(aControls_.size())) return false;
    const XbpPtr& c = aControls_[n - 1];
    return c->isVisible() && (c->widget() ? c->widget()->isEnabled() : c->isEnabled());
}

void XbpGetController::stepToStop(int step) {
    const int count = static_cast<int>(aControls_.size());
    if (count == 0) return;
    int n = nCurrent_ < 1 || nCurrent_ > count ? (step > 0 ? 0 : 1) : nCurrent_;
    for (int i = 0; i < count; ++i) {
        n = step > 0 ? n % count + 1 : (n <= 1 ? count : n - 1);
        if (canTakeFocusAt(n)) break;
    }
    nCurrent_ = n;
}

XbpPtr XbpGetController::activate() {
    if (aControls_.empty()) return thisXbp_;
    if (nCurrent_ < 1 || nCurrent_ > static_cast<int>(aControls_.size())) nCurrent_ = 1;
    if (!canTakeFocusAt(nCurrent_)) stepToStop(+1);
    thisXbp_ = aControls_[nCurrent_ - 1];
    SetAppFocus(thisXbp_);
    return thisXbp_;
}

XbpPtr XbpGetController::down() {
    stepToStop(+1);
    return activate();
}

XbpPtr XbpGetController::up() {
    stepToStop(-1);
    return activate();
}

XbpPtr XbpGetController::first() {
    nCurrent_ = 1;
    if (!canTakeFocusAt(nCurrent_)) stepToStop(+1);
    return activate();
}

XbpPtr XbpGetController::last() {
    nCurrent_ = static_cast<int>(aControls_.size());
    if (!canTakeFocusAt(nCurrent_)) stepToStop(-1);
    return activate();
}

XbpPtr XbpGetController::getActive(const XbpPtr& oXbp) {
    XbpPtr result = thisXbp_ ? thisXbp_ : (lastXbp_ ? lastXbp_ : focusPart());
    if (oXbp && getListPos(oXbp) > 0) nCurrent_ = focusPos(oXbp);
    return result;
}

// ---- read, data, destroy ---------------------------------------------------------------------

XbpGetController& XbpGetController::read(int nPos, bool lModal) {
    if (!oWindow_) return *this;
    oWindow_->show();
    setData();
    XbpPtr start = nPos >= 1 && nPos <= static_cast<int>(aGetList_.size()) ? aGetList_[nPos - 1] : nullptr;
    XbpPtr before = getActive(start);
    if (!lModal) {
        activate();
        return *this;
    }
    auto dlg = std::dynamic_pointer_cast<XbpDialog>(oWindow_);
    if (dlg) dlg->setModalState(XBP_DISP_APPMODAL);
    else modalPush(oWindow_);
    readExit_ = false;
    activate();
    runModal();
    if (dlg && !dlg->isDestroyed()) dlg->setModalState(XBP_DISP_MODELESS);
    else if (!dlg) modalRemove(oWindow_.get());
    if (before) SetAppFocus(before);
    return *this;
}

void XbpGetController::runModal() {
    auto keep = self();  // the loop outlives a destroy() that empties the hooks
    while (!readExit_) {
        Value mp1, mp2;
        XbpPtr target;
        const int nEvent = AppEvent(mp1, mp2, target);
        if (target) target->handleEvent(nEvent, mp1, mp2);
    }
}

XbpGetController& XbpGetController::killRead() {
    if (oWindow_) close();
    else readExit_ = true;
    return *this;
}

// A data-aware part without the methods (a browse column) is left out.
XbpGetController& XbpGetController::setData() {
    for (const XbpPtr& o : std::vector<XbpPtr>(aGetList_))
        if (o->hasMethod("setData") && o->get("dataLink").isBlock()) o->send("setData");
    return *this;
}

XbpGetController& XbpGetController::getData() {
    for (const XbpPtr& o : std::vector<XbpPtr>(aGetList_))
        if (o->hasMethod("getData")) o->send("getData");
    return *this;
}

XbpGetController& XbpGetController::destroy() {
    for (const XbpPtr& o : aGetList_)
        if (o->hasMember("controller")) o->set("controller", Value());
    restCallBack();
    aCallback_.clear();
    aControls_.clear();
    aGetList_.clear();
    aGetSet_.clear();
    aNewCB_.clear();
    thisXbp_ = nullptr;
    lastXbp_ = nullptr;
    oWindow_ = nullptr;
    return *this;
}

}  // namespace zev::editctl

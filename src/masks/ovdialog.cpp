#include "masks/ovdialog.h"

#include "editctl/xbpget.h"

#include "masks/mask_geometry.h"
#include "masks/mask_messages.h"
#include "masks/value_util.h"
#include "platform/macro/macro.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::masks {

namespace {

rdd::WorkArea& currentArea() { return rdd::workspace().current(); }
int currentAreaNo() { return rdd::workspace().currentArea(); }
// Selects a bound area again; 0 (never bound) selects nothing.
void selectArea(int n) {
    if (n > 0) rdd::workspace().select(n);
}

// Keeps the notifications of a work area suspended for a scope.
class NotifySuspended {
public:
    explicit NotifySuspended(rdd::WorkArea& a) : n_(a.notifier()) { n_.suspend(); }
    ~NotifySuspended() { n_.resume(); }

private:
    rdd::Notifier& n_;
};

// Selects the remembered work area again when the scope ends.
class AreaRestore {
public:
    AreaRestore() : old_(currentAreaNo()) {}
    ~AreaRestore() { rdd::workspace().selectArea(old_); }

private:
    int old_;
};

// Placeholders in a screen's list (anything that is not a control) are passed over.
void tell(const Value& control, std::string_view method) {
    if (control.isObject() && control.deref().obj()->hasMethod(method)) sendTo(control, method);
}

bool reportsChange(const Value& control) {
    return control.isObject() && control.deref().obj()->hasMember("changed") &&
           truthy(control.deref().obj()->get("changed"));
}

// A control validates through its validate() method, or else through a block in its
// validate slot, called with the control.
bool validates(const Value& control) {
    if (!control.isObject()) return true;
    Object& o = *control.deref().obj();
    Value r;
    if (o.hasMethod("validate")) r = sendTo(control, "validate");
    else if (o.hasMember("validate") && o.get("validate").isBlock()) r = evalBlock(o.get("validate"), {control});
    return !(r.isLogical() && !r.l());
}

// A key of an index entry matches a sought value as a seek does: texts by their beginning.
bool keyMatches(const Value& key, const Value& sought) {
    if (key.isChar() && sought.isChar()) return key.str().starts_with(sought.str());
    if (key.isNum() && sought.isNum()) return key.n() == sought.n();
    if (key.isDate() && sought.isDate()) return key.d() == sought.d();
    return key.exactEquals(sought);
}

OVDialog& D(Object& o) { return static_cast<OVDialog&>(o); }

}  // namespace

OVDialog::OVDialog()
    : aData1(emptyArray()), aData2(emptyArray()), editControls_(emptyArray()),
      appendControls_(emptyArray()), keyControls_(emptyArray()) {}

Value OVDialog::defaultTitleBlock() {
    std::weak_ptr<Object> weak = self();
    return makeBlock([weak](Args&) {
        auto o = weak.lock();
        return o ? static_cast<OVDialog&>(*o).title : Value();
    });
}

void OVDialog::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                    const Value& presParam, const Value& visible) {
    // Without a parent the dialog belongs to the application's main window (the desktop only
    // while there is none).
    xbp::XbpPtr mainWindow = xbp::appWindow();
    if (!mainWindow) mainWindow = xbp::AppDesktop();
    const Value par = parent.isNil() ? Value(ObjectPtr(mainWindow)) : parent;
    const std::string font = dialogFontFor(xbp::desktopSize().w);
    vars::assign("cFont", Value(font));
    const Value pp = presParam.isArray() ? presParam : emptyArray();
    push(pp, Value::array({Value(xbp::XBP_PP_COMPOUNDNAME), Value(font)}));
    Value p = pos, s = size;
    if (!pos.isArray()) {
        const xbp::XbpPtr pp0 = xbp::partOf(par);
        const xbp::XbpSize ps = pp0 ? pp0->currentSize() : xbp::desktopSize();
        s = xbp::sizeValue({100, 100});
        p = Value::array({Value((ps.w - 100) / 2.0), Value((ps.h - 100) / 2.0)});
    }
    xbp::XbpDialog::init(par, owner, p, s, pp, visible.isNil() ? Value(true) : visible);
    taskList = true;
    maxButton = false;
    aData1 = emptyArray();
    aData2 = emptyArray();
    area_ = 0;
    border = 10;
    editControls_ = emptyArray();
    appendControls_ = emptyArray();
    keyControls_ = emptyArray();
    std::weak_ptr<Object> weak = self();
    keyboardBlock_ = makeBlock([weak](Args& a) {
        if (auto o = weak.lock()) static_cast<OVDialog&>(*o).keyHandler(intArg(a[0]), xbp::partOf(a[2]));
        return Value();
    });
    appendMode_ = false;
    newTitle = defaultTitleBlock();
}

void OVDialog::createWindow(const Value& parent, const Value& owner, const Value& pos,
                            const Value& size, const Value& presParam, const Value& visible) {
    xbp::XbpDialog::create(parent, owner, pos, size, presParam, visible);
}

void OVDialog::bindToCurrentArea() {
    appendMode_ = currentArea().eof();
    area_ = currentAreaNo();
    std::weak_ptr<Object> weak = self();
    setSlot(xbp::Slot::Close, makeBlock([weak](Args&) {
                if (auto o = weak.lock()) static_cast<OVDialog&>(*o).destroy();
                return Value();
            }));
    registerWith(area_);
}

void OVDialog::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                      const Value& presParam, const Value& visible) {
    createWindow(parent, owner, pos, size, presParam, visible);
    bindToCurrentArea();
}

void OVDialog::configure(const Value& parent, const Value& owner, const Value& pos,
                         const Value& size, const Value& presParam, const Value& visible) {
    const bool moved = currentAreaNo() != area_;
    xbp::XbpDialog::configure(parent, owner, pos, size, presParam, visible);
    if (moved) deregisterFrom(area_);
    area_ = currentAreaNo();
    appendMode_ = currentArea().eof();
    if (moved) registerWith(area_);
}

void OVDialog::destroy() {
    if (!isCreated() || isDestroyed()) return;
    hide();
    deregisterFrom(currentAreaNo());
    // Also the bound area, so that a dialog destroyed while another area is selected is
    // never told of record moves again.
    if (area_ != currentAreaNo()) deregisterFrom(area_);
    xbp::XbpDialog::destroy();
    area_ = 0;
    appendMode_ = false;
    editControls_ = emptyArray();
    appendControls_ = emptyArray();
    keyControls_ = emptyArray();
    ReleaseShortCuts();
    newTitle = defaultTitleBlock();
}

void OVDialog::registerWith(int area) {
    if (area > 0) rdd::workspace().area(area).notifier().add(self());
}

void OVDialog::deregisterFrom(int area) {
    if (area > 0) rdd::workspace().area(area).notifier().remove(self());
}

void OVDialog::addEditControl(const Value& oXbp) {
    if (!oXbp.isObject()) {
        push(editControls_, oXbp);  // a placeholder keeps a screen's list aligned
        return;
    }
    if (containsObject(editControls_, oXbp.deref().obj())) return;
    push(editControls_, oXbp.deref());
    addKeyControl(oXbp);
}

void OVDialog::addAppendControl(const Value& oXbp) {
    if (!oXbp.isObject()) return;
    if (!containsObject(appendControls_, oXbp.deref().obj())) push(appendControls_, oXbp.deref());
    addKeyControl(oXbp);
}

void OVDialog::addKeyControl(const Value& oXbp) {
    if (!oXbp.isObject() || containsObject(keyControls_, oXbp.deref().obj())) return;
    push(keyControls_, oXbp.deref());
    if (xbp::XbpPtr part = xbp::partOf(oXbp.deref()))
        part->setSlot(xbp::Slot::Keyboard, keyboardBlock_);
    else
        oXbp.deref().obj()->set("keyboard", keyboardBlock_);
}

void OVDialog::notify(int nEvent, const Value& mp1, const Value& mp2) {
    if (nEvent != rdd::kDbNotification) return;
    NotifySuspended quiet(currentArea());
    const int code = intArg(mp1);
    if (code == rdd::kNotifyBeforeMove)
        writeData();
    else if (code == rdd::kNotifyMoved || code == rdd::kNotifyBottom || code == rdd::kNotifyTop)
        readData();
}

void OVDialog::readData() {
    const std::vector<Value> controls = editControls_.arr()->items;
    for (const Value& c : controls) tell(c, "setData");
    if (newTitle.isBlock()) evalBlock(newTitle, {Value(self())});
    if (currentArea().eof()) {
        if (!appendMode_) setAppendControlsEnabled(true);
        appendMode_ = true;
    } else if (appendMode_) {
        setAppendControlsEnabled(false);
        appendMode_ = false;
    }
}

void OVDialog::setAppendControlsEnabled(bool on) {
    const std::vector<Value> controls = appendControls_.arr()->items;
    for (const Value& c : controls) tell(c, on ? "enable" : "disable");
}

bool OVDialog::validateAll() {
    for (const Value& c : editControls_.arr()->items)
        if (!validates(c)) return false;
    return true;
}

bool OVDialog::writeData() {
    AreaRestore restore;
    if (area_ <= 0) return false;
    selectArea(area_);
    rdd::WorkArea& wa = currentArea();
    if (wa.eof()) return false;

    std::vector<Value> changed;
    for (const Value& c : editControls_.arr()->items)
        if (reportsChange(c)) changed.push_back(c.deref());
    if (changed.empty()) return true;

    const uint32_t recno = wa.recNo();
    if (!wa.lockRecord(recno)) {
        showRecordLocked(selfPart());
        return false;
    }
    for (const Value& c : changed) tell(c, validates(c) ? "getData" : "undo");
    wa.commit();
    wa.unlockRecord(recno);
    if (appendMode_) {
        setAppendControlsEnabled(false);
        appendMode_ = false;
    }
    return true;
}

bool OVDialog::isIndexUnique(int nOrder, const Value& xIndexValue) {
    if (xIndexValue.empty()) return true;
    rdd::WorkArea& wa = currentArea();
    const int oldOrder = wa.order();
    const uint32_t recno = wa.recNo();
    bool unique = true;
    {
        NotifySuspended quiet(wa);
        wa.setOrder(nOrder);
        // The record being edited must not match itself: a find on it steps on to the next
        // entry and looks whether that one still carries the key. The record is never marked
        // deleted, so no other workstation (and no crash) can see it deleted.
        bool found = wa.seek(xIndexValue, false);
        const std::string keyText = wa.orderKey(nOrder);
        while (found && wa.recNo() == recno) {
            wa.skip(1);
            found = !wa.eof() && keyMatches(macro::eval(keyText), xIndexValue);
        }
        unique = !found;
        wa.setOrder(oldOrder);
        wa.goTo(recno);
    }
    return unique;
}

void OVDialog::setDisplayFocus(const Value& mp1, const Value& mp2) {
    selectArea(area_);
    if (windowMenu.isObject()) sendTo(windowMenu, "checkItem", Args{Value(self())});
    if (xbp::XbpPtr c = xbp::partOf(currentControl)) xbp::SetAppFocus(c);
    xbp::XbpDialog::setDisplayFocus(mp1, mp2);
}

void OVDialog::keyHandler(int nKey, const xbp::XbpPtr& oXbp) {
    if (HandleShortcut(nKey)) return;
    if (!oXbp || !containsObject(keyControls_, oXbp)) return;
    if (oXbp->isDerivedFrom("XbpMLE") || oXbp->isDerivedFrom("XbpListbox")) return;
    if (nKey != xbp::xbeK_ENTER) return;
    const std::vector<Value>& items = keyControls_.arr()->items;
    size_t at = 0;
    while (at < items.size() && items[at].deref().obj() != oXbp) ++at;
    for (size_t k = 1; k <= items.size(); ++k) {
        const xbp::XbpPtr next = xbp::partOf(items[(at + k) % items.size()].deref());
        if (next && next->isEnabled()) {
            xbp::SetAppFocus(next);
            return;
        }
    }
}

// ---- descriptor ------------------------------------------------------------------------

void OVDialog::describeOVDialog(ClassDesc& c) {
    c.member("appendMode", [](Object& o) { return Value(D(o).appendMode_); }, {}, Access::Protected);
    c.member("editControls", [](Object& o) { return D(o).editControls_; }, {}, Access::Protected);
    c.member("appendControls", [](Object& o) { return D(o).appendControls_; }, {}, Access::Protected);
    c.member("keyControls", [](Object& o) { return D(o).keyControls_; }, {}, Access::Protected);
    c.member("keyboardBlock", [](Object& o) { return D(o).keyboardBlock_; }, {}, Access::Protected);
    c.member("area", [](Object& o) { return Value(D(o).area_); }, {}, Access::ReadOnly);
    c.var<OVDialog>("newTitle", &OVDialog::newTitle);
    c.var<OVDialog>("contextMenu", &OVDialog::contextMenu);
    c.var<OVDialog>("windowMenu", &OVDialog::windowMenu);
    c.var<OVDialog>("currentControl", &OVDialog::currentControl);
    c.var<OVDialog>("seekOrder", &OVDialog::seekOrder);
    c.var<OVDialog>("seekExpr", &OVDialog::seekExpr);
    c.var<OVDialog>("seekFields", &OVDialog::seekFields);
    c.var<OVDialog>("seekTitle", &OVDialog::seekTitle);
    c.var<OVDialog>("cFont", &OVDialog::cFont);
    c.var<OVDialog>("aData1", &OVDialog::aData1);
    c.var<OVDialog>("aData2", &OVDialog::aData2);

    auto self = [](Object& o) { return Value(o.self()); };
    c.method("init", [self](Object& o, Args& a) {
        D(o).init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    c.method("create", [self](Object& o, Args& a) {
        D(o).create(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    c.method("configure", [self](Object& o, Args& a) {
        D(o).configure(a[0], a[1], a[2], a[3], a[4], a[5]);
        return self(o);
    });
    c.method("destroy", [self](Object& o, Args&) {
        D(o).destroy();
        return self(o);
    });
    c.method("addEditControl", [self](Object& o, Args& a) {
        D(o).addEditControl(a[0]);
        return self(o);
    });
    c.method("addAppendControl", [self](Object& o, Args& a) {
        D(o).addAppendControl(a[0]);
        return self(o);
    });
    c.method("addKeyControl", [self](Object& o, Args& a) {
        D(o).addKeyControl(a[0]);
        return self(o);
    });
    c.method("notify", [self](Object& o, Args& a) {
        D(o).notify(intArg(a[0]), a[1], a[2]);
        return self(o);
    });
    c.method("readData", [](Object& o, Args&) {
        D(o).readData();
        return Value();
    });
    c.method("validateAll", [](Object& o, Args&) { return Value(D(o).validateAll()); });
    c.method("writeData", [](Object& o, Args&) { return Value(D(o).writeData()); });
    c.method("isIndexUnique", [](Object& o, Args& a) {
        return Value(D(o).isIndexUnique(intArg(a[0]), a[1]));
    });
    c.method("setDisplayFocus", [self](Object& o, Args& a) {
        D(o).setDisplayFocus(a[0], a[1]);
        return self(o);
    });
    c.method("keyHandler", [self](Object& o, Args& a) {
        D(o).keyHandler(intArg(a[0]), xbp::partOf(a[1]));
        return self(o);
    });
}

const ClassDesc& OVDialog::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("OVDialog", {&xbp::XbpDialog::desc(), &editctl::SCManager::scManagerDesc()});
        describeOVDialog(c);
        return c;
    }();
    return d;
}

bool fieldChangedByUser(const xbp::XbpPtr& field) {
    if (!field || field->isDestroyed() || !field->isDerivedFrom("XbpGet")) return false;
    if (truthy(field->get("changed"))) return true;
    auto get = std::dynamic_pointer_cast<editctl::XbpGet>(field);
    return get && get->engine() && get->engine()->changed();
}

void registerOVDialog() {
    registerClass("OVDialog", [](Args& a) {
        auto d = xbp::XbpPart::make<OVDialog>();
        d->init(a[0], a[1], a[2], a[3], a[4], a[5]);
        return ObjectPtr(d);
    });
}

}  // namespace zev::masks

#include "editctl/xbpgetcolumn.h"

#include "editctl/field_write_lock.h"

#include "platform/rt/block.h"
#include "platform/rt/error.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::editctl {

using namespace zev::xbp;

namespace {

std::weak_ptr<Object>& activeCell() {
    static std::weak_ptr<Object> active;
    return active;
}

Value partValue(const XbpPtr& p) { return p ? Value(ObjectPtr(p)) : Value(); }

// Colours of the cell editor: those the focus highlighting gives a focused entry field.
Value editorColours() {
    return Value::array({Value::array({Value(XBP_PP_FGCLR), Value(1)}),
                         Value::array({Value(XBP_PP_BGCLR), Value(7)})});
}

}  // namespace

XbpGetColumnPtr XbpGetColumn::make(const Value& parent, const Value& owner, const Value& pos,
                                   const Value& size, const Value& presParam, const Value& visible) {
    auto c = std::make_shared<XbpGetColumn>();
    c->init(parent, owner, pos, size, presParam, visible);
    return c;
}

Value XbpGetColumn::activeColumn() {
    auto o = activeCell().lock();
    return o ? Value(o) : Value();
}

std::shared_ptr<XbpBrowse> XbpGetColumn::browse() const {
    return std::dynamic_pointer_cast<XbpBrowse>(partOf(browser));
}

// ---- life cycle ----------------------------------------------------------------------------

void XbpGetColumn::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                        const Value& presParam, const Value& visible) {
    XbpColumn::init(parent, owner, pos, size, presParam, visible);
    active_ = false;
    setHome = true;
    if (XbpPtr p = partOf(parent); p && p->isDerivedFrom("XbpBrowse")) browser = parent;
}

void XbpGetColumn::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                          const Value& presParam, const Value& visible) {
    XbpColumn::create(parent, owner, pos, size, presParam, visible);
    if (workArea.isNil()) workArea = selectedWorkArea();
    std::weak_ptr<Object> weak = self();
    dataArea()->setSlot(Slot::LbDown, makeBlock([weak](Args& a) {
        if (auto o = weak.lock()) static_cast<XbpGetColumn&>(*o)._LbDown(a[0]);
        return Value();
    }));
    if (!browse()) {
        XbpPtr p = XbpColumn::parent();
        while (p && p != AppDesktop() && !p->isDerivedFrom("XbpBrowse")) p = p->parent();
        if (!p || p == AppDesktop()) {
            ErrorInfo e;
            e.genCode = EG_CREATE;
            e.description = "Illegal parent defined for " + className();
            e.operation = className() + ":create";
            e.args = {partValue(XbpColumn::parent())};
            raiseError(e);
            return;
        }
        browser = partValue(p);
    }
    OldFocus = browser;
    setSlot(Slot::SetInputFocus, makeBlock([weak](Args&) {
        if (auto o = weak.lock()) SetAppFocus(partOf(static_cast<XbpGetColumn&>(*o).OldFocus));
        return Value();
    }));
    setSlot(Slot::KillInputFocus, makeBlock([weak](Args&) {
        if (auto o = weak.lock()) static_cast<XbpGetColumn&>(*o).OldFocus = partValue(focusPart());
        return Value();
    }));
}

void XbpGetColumn::destroy() {
    if (xbpGet_) {
        xbpGet_->controller = Value();
        xbpGet_->destroy();
        xbpGet_.reset();
    }
    open_ = false;
    active_ = false;
    browser = Value();
    XbpColumn::destroy();
}

// ---- the cell editor -------------------------------------------------------------------------

void XbpGetColumn::createXbp() {
    const Value area = partValue(dataArea());
    xbpGet_ = XbpGet::make(area, area, {}, {}, editorColours(), Value(false));
    xbpGet_->controller = Value(self());
    xbpGet_->dataLink = dataLink;
    // The editor writes the browse's table, whatever area is selected at the first edit.
    xbpGet_->workArea = workArea;
    if (!editable.isNil()) xbpGet_->setEditable(editable.isLogical() && editable.l());
    if (!bufferLength.isNil()) xbpGet_->setBufferLength(bufferLength.isNum() ? static_cast<int>(bufferLength.n()) : 0);
    if (!postBlock.isNil()) xbpGet_->postBlock = postBlock;
    xbpGet_->create();
}

XbpGetColumn& XbpGetColumn::setPosAndSize(int nRowPos) {
    if (!xbpGet_) return *this;
    const Value r = dataArea()->cellRect(nRowPos);
    if (!r.isArray() || r.size() < 4) return *this;
    const int x1 = static_cast<int>(r.at(1).n()), y1 = static_cast<int>(r.at(2).n());
    const int x2 = static_cast<int>(r.at(3).n()), y2 = static_cast<int>(r.at(4).n());
    xbpGet_->setPos({x1, y1});
    xbpGet_->setSize({x2 - x1, y2 - y1});
    return *this;
}

XbpGetColumn& XbpGetColumn::read(int nRowPos, int nFirstKey) {
    auto keep = self();
    auto b = browse();
    const int row = nRowPos > 0 ? nRowPos : (b ? b->rowPos() : 1);
    if (auto other = activeCell().lock(); other && other.get() != this)
        static_cast<XbpGetColumn&>(*other).endRead();
    activeCell() = self();
    if (!xbpGet_) createXbp();
    active_ = true;
    setHome = true;
    setPosAndSize(row);
    xbpGet_->SetData();
    xbpGet_->changed = false;
    xbpGet_->show();
    open_ = true;
    // An editor that keeps the focus from the row before gets no note of it, which would put
    // its caret home (and the keys typed next would go where the last row's text ended).
    const bool keptFocus = focusPart() == xbpGet_;
    SetAppFocus(xbpGet_);
    if (keptFocus) {
        xbpGet_->home();
        setHome = false;
    }
    if (xbpGet_->isDerivedFrom("XbpSLE")) xbpGet_->setMarked(1, 1);
    if (nFirstKey) {
        xbpGet_->Clear();
        PostAppEvent(xbeP_Keyboard, Value(nFirstKey), {}, xbpGet_);
    }
    return *this;
}

XbpGetColumn& XbpGetColumn::killRead() {
    if (!active_) return *this;
    if (xbpGet_) xbpGet_->hide();
    open_ = false;
    active_ = false;
    activeCell().reset();
    SetAppFocus(partOf(browser));
    return *this;
}

XbpGetColumn& XbpGetColumn::endRead() {
    if (!active_) return *this;
    auto keep = self();
    auto b = browse();
    writeChanged(b ? b->rowPos() : 1);
    return killRead();
}

void XbpGetColumn::writeChanged(int row) {
    // Only an open editor holds a typed value; a hidden one was written or undone already.
    if (!xbpGet_ || !open_) return;
    // What the editor holds is compared with the cell as well: a number's editor that lost
    // the focus (a click elsewhere) shows its value anew and no longer counts as changed.
    if (!xbpGet_->changed && (!dataLink.isBlock() || xbpGet_->value.exactEquals(evalBlock(dataLink)))) return;
    xbpGet_->GetData();
    refreshRows(row, row);
}

void XbpGetColumn::hiliteRow(int row, bool hilite, bool frame, bool repaint) {
    if (!active_) {
        XbpColumn::hiliteRow(row, hilite, frame, repaint);
        return;
    }
    if (hilite) {
        read(row);
        return;
    }
    if (xbpGet_) {
        writeChanged(row);
        xbpGet_->hide();
        open_ = false;
    }
    XbpColumn::hiliteRow(row, hilite, frame, repaint);
}

void XbpGetColumn::resize(const Value& oldSize, const Value& newSize) {
    if (!active_) {
        XbpColumn::resize(oldSize, newSize);
        return;
    }
    if (xbpGet_) xbpGet_->hide();
    XbpColumn::resize(oldSize, newSize);
    if (!xbpGet_) return;
    auto b = browse();
    setPosAndSize(b ? b->rowPos() : 1);
    xbpGet_->show();
    SetAppFocus(xbpGet_);
}

XbpGetColumn& XbpGetColumn::_LbDown(const Value& aPos) {
    auto b = browse();
    const int row = dataArea()->cellFromPos(pointOf(aPos));
    active_ = true;
    if (b && row == b->rowPos()) read(row);
    return *this;
}

// ---- keys ---------------------------------------------------------------------------------------

bool XbpGetColumn::move(void (XbpBrowse::*step)()) {
    auto b = browse();
    if (!b) return false;
    (b.get()->*step)();
    b->forceStable();
    return true;
}

void XbpGetColumn::postEnterToBrowse() { PostAppEvent(xbeP_Keyboard, Value(xbeK_ENTER), {}, partOf(browser)); }

bool XbpGetColumn::moveThenEnter(std::initializer_list<void (XbpBrowse::*)()> steps) {
    auto b = browse();
    if (!b) return false;
    for (auto step : steps) (b.get()->*step)();
    b->forceStable();
    postEnterToBrowse();
    return true;
}

bool XbpGetColumn::keyBoard(int nKey) {
    auto keep = self();
    auto b = browse();
    if (nKey == xbeK_ALT_F4) {
        PostAppEvent(xbeP_Close, {}, {}, appWindow());
        return true;
    }
    if (!active_) {
        if (nKey == xbeK_ENTER || (nKey > 31 && nKey < 256)) read(0, nKey == xbeK_ENTER ? 0 : nKey);
        return false;
    }
    switch (nKey) {
        case xbeK_ENTER: return move(&XbpBrowse::down);
        case xbeK_ESC:
            if (xbpGet_) xbpGet_->Undo();
            killRead();
            return move(&XbpBrowse::refreshCurrent);
        case xbeK_TAB:
            if (b && b->colPos() == b->colCount()) return moveThenEnter({&XbpBrowse::firstCol, &XbpBrowse::down});
            return moveThenEnter({&XbpBrowse::right});
        case xbeK_SH_TAB:
            if (b && b->colPos() == 1) return moveThenEnter({&XbpBrowse::up, &XbpBrowse::lastCol});
            return moveThenEnter({&XbpBrowse::left});
        case xbeK_DOWN: return move(&XbpBrowse::down);
        case xbeK_UP: return move(&XbpBrowse::up);
        case xbeK_PGDN: return move(&XbpBrowse::pageDown);
        case xbeK_PGUP: return move(&XbpBrowse::pageUp);
        case xbeK_CTRL_PGDN: return move(&XbpBrowse::goBottom);
        case xbeK_CTRL_PGUP: return move(&XbpBrowse::goTop);
        default: return false;
    }
}

// ---- descriptor ------------------------------------------------------------------------------------

const ClassDesc& XbpGetColumn::desc() {
    static const ClassDesc desc = [] {
        ClassDesc d("XbpGetColumn", {&XbpColumn::desc()});
        auto C = [](Object& o) -> XbpGetColumn& { return static_cast<XbpGetColumn&>(o); };
        auto intArg = [](const Value& v) { return v.isNum() ? static_cast<int>(v.n()) : 0; };
        d.member("activeColumn", [](Object&) { return activeColumn(); }, {}, Access::Protected);
        d.member("xbpGet", [C](Object& o) { return C(o).xbpGet_ ? Value(ObjectPtr(C(o).xbpGet_)) : Value(); },
                 {}, Access::Protected);
        d.member("setHome", [C](Object& o) { return Value(C(o).setHome); },
                 [C](Object& o, const Value& v) { C(o).setHome = v.isLogical() && v.l(); });
        d.member("active", [C](Object& o) { return Value(C(o).active_); }, {}, Access::ReadOnly);
        d.var("browser", &XbpGetColumn::browser);
        d.var("bufferLength", &XbpGetColumn::bufferLength);
        d.var("editable", &XbpGetColumn::editable);
        d.var("postBlock", &XbpGetColumn::postBlock);
        d.var("OldFocus", &XbpGetColumn::OldFocus);
        d.var("workArea", &XbpGetColumn::workArea);
        d.method("preValidate", [C](Object& o, Args&) { return Value(C(o).preValidate()); });
        d.method("postValidate", [C](Object& o, Args&) { return Value(C(o).postValidate()); });
        d.method("keyBoard", [C, intArg](Object& o, Args& a) { return Value(C(o).keyBoard(intArg(a[0]))); });
        d.method("read", [C, intArg](Object& o, Args& a) {
            C(o).read(intArg(a[0]), intArg(a[1]));
            return Value(o.self());
        });
        d.method("killRead", [C](Object& o, Args&) {
            C(o).killRead();
            return Value(o.self());
        });
        d.method("endRead", [C](Object& o, Args&) {
            C(o).endRead();
            return Value(o.self());
        });
        d.method("hiliteRow", [C, intArg](Object& o, Args& a) {
            C(o).hiliteRow(intArg(a[0]), a[1].isLogical() && a[1].l(), a[2].isLogical() && a[2].l(),
                           !a[3].isLogical() || a[3].l());
            return Value(o.self());
        });
        d.method("_LbDown", [C](Object& o, Args& a) {
            C(o)._LbDown(a[0]);
            return Value(o.self());
        });
        return d;
    }();
    return desc;
}

void registerXbpGetColumnClass() {
    registerClass("XbpGetColumn", [](Args& a) -> ObjectPtr {
        return XbpGetColumn::make(a[0], a[1], a[2], a[3], a[4], a[5]);
    });
}

}  // namespace zev::editctl

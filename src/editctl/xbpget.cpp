// XbpGet: creation, loading and writing through the data link, undo, home, focus entry and
// exit, entry and exit validation and the bad-date rule.
#include "editctl/xbpget.h"

#include "editctl/field_write_lock.h"
#include "platform/base/picture.h"
#include "platform/base/settings.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"

namespace zev::editctl {

using namespace zev::xbp;

namespace {

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Transform(value, picture) of the toolkit.
std::string transformValue(const Value& v, const std::string& pic) {
    switch (v.valType()) {
        case 'C': return transformC(v.str(), pic);
        case 'N': return transformN(v.n(), v.width(), v.dec(), pic);
        case 'D': return transformD(v.d(), pic);
        case 'L': return transformL(v.l(), pic);
        default: return {};
    }
}

}  // namespace

XbpGetPtr XbpGet::make(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                       const Value& presParam, const Value& visible) {
    initClass();
    auto g = std::make_shared<XbpGet>();
    g->init(parent, owner, pos, size, presParam, visible);
    return g;
}

bool XbpGet::insertMode() { return settings().insertMode; }
void XbpGet::setInsertMode(bool on) { settings().insertMode = on; }

void XbpGet::init(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                  const Value& presParam, const Value& visible) {
    XbpSLE::init(parent, owner, pos, size, presParam, visible);
    tabStop = true;
}

// The engine's variable: reads and writes the field's value. It holds the field weakly, as
// the field owns the engine.
Value XbpGet::makeValueBlock() {
    std::weak_ptr<Object> weak = self();
    return makeBlock([weak](Args& a) -> Value {
        auto o = weak.lock();
        if (!o) return {};
        auto& f = static_cast<XbpGet&>(*o);
        if (a.count() > 0) f.value = a[0];
        return f.value;
    });
}

void XbpGet::create(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                    const Value& presParam, const Value& visible) {
    if (!get_) {
        // The field writes where it was made unless its maker names another work area.
        if (workArea.isNil()) workArea = selectedWorkArea();
        Value block = makeValueBlock();
        value = original_ = stored_ = loaded_ = dataLink.isBlock() ? evalBlock(dataLink) : Value();
        get_ = std::make_shared<InvisibleGet>();
        get_->init({}, {}, block, Value(""), picture_, {}, {}, {});
        // The longest accepted text is fixed here, by the picture and the value at creation.
        get_->setFocus();
        setBufferLength(static_cast<int>(get_->buffer().size()));
        get_->killFocus();
        get_->reset();
    }
    XbpSLE::create(parent, owner, pos, size, presParam, visible);
}

const Value& XbpGet::setPicture(const Value& p) {
    if (!p.isChar()) return picture_;
    picture_ = p;
    if (get_) {
        get_->setPicture(p);
        get_->reset();
    }
    return picture_;
}

// ---- engine helpers ------------------------------------------------------------------------

char XbpGet::engineType() const { return get_ ? get_->type() : 'U'; }

int XbpGet::editPos() const { return engineHasFocus() ? get_->pos() : 1; }

void XbpGet::setEditPos(int p) {
    if (engineHasFocus()) get_->setPos(p);
}

void XbpGet::setCaretMarking(int p) { setMarked(p, insertMode() ? p : p + 1); }

// A click puts the caret between characters, also onto a literal or, as the blank rest of
// a picture is narrow in a proportional font, after the whole buffer where nothing can be
// typed: the edit position goes to the nearest editable position, never past the text
// typed so far. A marked range (a drag) keeps its start as the edit position.
bool XbpGet::followClickedCaret() {
    const auto [from, to] = queryMarked();
    if (from != to || !engineHasFocus()) {
        setEditPos(from);
        return false;
    }
    setEditPos(get_->clickPos(from));
    return true;
}

std::string XbpGet::bufferAsShown() const {
    const std::string& b = get_->buffer();
    return isNumeric() ? rtrim(b) : b;
}

std::string XbpGet::formattedValue() const {
    const Value& pic = get_ ? get_->picture() : picture_;
    return transformValue(value, pic.isChar() ? pic.str() : std::string());
}

// Changed: the value differs from what the field last read or wrote, so there is something
// the clerk typed to write (also a value typed or undone back after the field was left with
// another one). A value once written is not pending any more: a later write-back (a record
// move) would store it again over what another workstation wrote since.
void XbpGet::recomputeChanged() { changed = !value.exactEquals(stored_); }

void XbpGet::syncWithBuffer() {
    if (!engineHasFocus() || editBuffer() == get_->buffer()) return;
    XbpSLE::setData(Value(bufferAsShown()));
    get_->assign();
    recomputeChanged();
}

bool XbpGet::askController(const char* method) {
    if (!controller.isObject()) return true;
    Value r = controller.obj()->send(method, {Value(self())});
    return r.isLogical() && r.l();
}

bool XbpGet::controllerKeyboard(int nKey) {
    if (!controller.isObject()) return false;
    Value r = controller.obj()->send("keyboard", {Value(nKey)});
    return r.isLogical() && r.l();
}

// ---- value and data link --------------------------------------------------------------------

XbpGet& XbpGet::SetData(const std::optional<Value>& xData) {
    value = xData ? *xData : (dataLink.isBlock() ? evalBlock(dataLink) : Value());
    original_ = stored_ = loaded_ = value;
    changed = false;
    XbpSLE::setData(Value(formattedValue()));
    if (engineHasFocus()) {
        get_->updateBuffer();
        setCaretMarking();
    }
    return *this;
}

bool XbpGet::setData(const Value& xData) {
    SetData(xData);
    return true;
}

Value XbpGet::GetData(bool lSetOriginal) {
    if (engineHasFocus()) {
        get_->assign();
        setEditPos(queryMarked().first);
    }
    {
        FieldWriteLock lock(workArea);
        if (dataLink.isBlock()) {
            value = evalBlock(dataLink, {value});
            lock.done();
        }
    }
    stored_ = value;
    if (lSetOriginal) original_ = value;
    // Written while the field is left: its leave actions still see it as changed by the
    // clerk; the leave ends with nothing pending.
    if (!leaving_) recomputeChanged();
    return value;
}

Value XbpGet::getData() { return GetData(true); }

// Undo goes back to the loaded value and writes nothing; when the field was left with another
// value since, it stays changed, so the window's write-back stores what it shows.
XbpGet& XbpGet::Undo() {
    value = original_;
    std::string shown;
    if (engineHasFocus()) {
        get_->reset();
        shown = get_->buffer();
    } else {
        shown = formattedValue();
    }
    SetEditBuffer(shown);
    recomputeChanged();
    return *this;
}

XbpGet& XbpGet::SetEditBuffer(const std::string& cBuffer) {
    XbpSLE::setData(Value(cBuffer));
    return *this;
}

bool XbpGet::Clear() {
    if (get_) get_->setClear(true);
    XbpSLE::clear();
    return true;
}

XbpGet& XbpGet::home() {
    const bool clearFlag = get_ && get_->clear();
    if (engineHasFocus()) get_->home();
    if (get_) get_->setClear(clearFlag);
    const int p = editPos();
    setFirstChar(p);
    setCaretMarking(p);
    return *this;
}

// ---- focus ----------------------------------------------------------------------------------

void XbpGet::setInputFocus(const Value& mp1, const Value& mp2) {
    auto keep = self();
    if (askController("preValidate") && get_) {
        get_->setFocus();
        XbpSLE::setInputFocus(mp1, mp2);
        get_->setBuffer(editBuffer());
        const bool toHome = controller.isObject() && controller.obj()->get("setHome").l();
        if (toHome) {
            home();
            controller.obj()->set("setHome", Value(false));
        } else {
            followClickedCaret();
        }
    }
    recomputeChanged();
}

void XbpGet::killInputFocus(const Value& mp1, const Value& mp2) {
    auto keep = self();
    struct Leaving {
        XbpGet& f;
        explicit Leaving(XbpGet& g) : f(g) { f.leaving_ = true; }
        ~Leaving() {
            f.leaving_ = false;
            f.recomputeChanged();
        }
    } leaving(*this);
    if (askController("postValidate")) {
        if (engineHasFocus()) {
            if (isNumeric()) {
                get_->toDecPos();
                XbpSLE::setData(Value(rtrim(get_->buffer())));
                recomputeChanged();
            }
            get_->killFocus();
        }
        XbpSLE::killInputFocus(mp1, mp2);
        return;
    }
    home();
    setMarked(1, static_cast<int>(editBuffer().size()) + 1);
}

// ---- validation -----------------------------------------------------------------------------

bool XbpGet::preValidate() {
    if (!preBlock.isBlock()) return true;
    Value r = evalBlock(preBlock, {Value(self())});
    return r.isLogical() && r.l();
}

// The validation block is asked before the value is written, so a refused value (a
// duplicate key) never reaches the table; an accepted one is written at once.
bool XbpGet::postValidate() {
    if (badDate()) {
        Undo();
        return false;
    }
    if (postBlock.isBlock()) {
        if (engineHasFocus()) get_->assign();
        Value r = evalBlock(postBlock, {Value(self())});
        if (!(r.isLogical() && r.l())) return false;
    }
    // A value is written when it differs from what the field last read or wrote, also when
    // it is typed back to the loaded one; passing through a field writes nothing.
    if (engineHasFocus()) get_->assign();
    recomputeChanged();
    if (!value.exactEquals(stored_)) GetData(false);
    return true;
}

bool XbpGet::badDate() {
    if (engineType() != 'D') return false;
    if (engineHasFocus()) {
        const std::string shown = editBuffer();
        return get_->badDate() || get_->buffer().compare(0, shown.size(), shown) != 0;
    }
    return !value.exactEquals(original_) && value.empty();
}

}  // namespace zev::editctl

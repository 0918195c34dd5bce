#include "editctl/scmanager.h"

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::editctl {

using namespace zev::xbp;

namespace {

constexpr int kStaticText = 1;  // XbpStatic type of a text label

// The value of a check box, radio button or three-state box (their data).
Value controlValue(const XbpPtr& o) { return o->send("getData"); }
void setControlValue(const XbpPtr& o, const Value& v) { o->send("setData", {v}); }

Value postCloseTo(const Value& dialog) {
    return makeBlock([dialog](Args&) {
        PostAppEvent(xbeP_Close, {}, {}, partOf(dialog));
        return Value();
    });
}

// The actions of the entries, by class; each receives the entry's control.
Value focusAction() {
    return makeBlock([](Args& a) {
        SetAppFocus(partOf(a[0]));
        return Value();
    });
}

Value pushButtonAction() {
    return makeBlock([](Args& a) {
        XbpPtr o = partOf(a[0]);
        SetAppFocus(o);
        PostAppEvent(xbeP_Activate, {}, {}, o);
        return Value();
    });
}

Value radioButtonAction() {
    return makeBlock([](Args& a) {
        XbpPtr o = partOf(a[0]);
        SetAppFocus(o);
        EnableRadioButton(o);
        PostAppEvent(xbeP_Activate, {}, {}, o);
        return Value();
    });
}

Value checkBoxAction() {
    return makeBlock([](Args& a) {
        XbpPtr o = partOf(a[0]);
        SetAppFocus(o);
        Value v = controlValue(o);
        setControlValue(o, Value(!(v.isLogical() && v.l())));
        PostAppEvent(xbeP_Activate, {}, {}, o);
        return Value();
    });
}

Value threeStateAction() {
    return makeBlock([](Args& a) {
        XbpPtr o = partOf(a[0]);
        SetAppFocus(o);
        Value v = controlValue(o);
        int next = (v.isNum() ? static_cast<int>(v.n()) : 0) + 1;
        setControlValue(o, Value(next > 2 ? 0 : next));
        PostAppEvent(xbeP_Activate, {}, {}, o);
        return Value();
    });
}

Value tabPageAction() {
    return makeBlock([](Args& a) {
        XbpPtr o = partOf(a[0]);
        SetAppFocus(o);
        PostAppEvent(xbeP_TabActivate, {}, {}, o);
        return Value();
    });
}

bool isTextLabel(const XbpPtr& o) {
    if (!o->hasMember("type")) return false;
    Value t = o->get("type");
    return t.isNum() && static_cast<int>(t.n()) == kStaticText;
}

SCManager& manager(Object& o) { return dynamic_cast<SCManager&>(o); }

}  // namespace

int shortcutKeyOfCaption(std::string_view caption) {
    const size_t tilde = caption.find('~');
    if (tilde == std::string_view::npos) return 0;
    const unsigned char c =
        tilde + 1 < caption.size() ? static_cast<unsigned char>(upper850(caption[tilde + 1])) : 0;
    if (c > 64 && c < 91) return 0x50000 + c;
    switch (c) {
        case '<': return xbeK_PGUP;
        case '>': return xbeK_PGDN;
        case '[': return xbeK_SH_PGUP;
        case ']': return xbeK_SH_PGDN;
        default: return 0;
    }
}

Value SCManager::CreateShortCut(Object& o) {
    if (!o.hasMember("caption")) return {};
    Value caption = o.get("caption");
    if (!caption.isChar()) return {};
    const int key = shortcutKeyOfCaption(caption.str());
    return key ? Value(key) : Value();
}

Value SCManager::selfValue() {
    auto* o = dynamic_cast<Object*>(this);
    return o ? Value(o->self()) : Value();
}

SCManager& SCManager::InitShortCuts(const XbpPtr& oXbp) {
    if (!oXbp) return *this;
    const std::vector<XbpPtr> kids = oXbp->childList();
    startList();
    for (size_t i = 0; i < kids.size(); ++i) {
        registerChild(kids, i);
        if (!kids[i]->childList().empty()) InitShortCuts(kids[i]);
    }
    return *this;
}

// The entry of one child, by the first of the classes it derives from.
void SCManager::registerChild(const std::vector<XbpPtr>& kids, size_t i) {
    const XbpPtr& o = kids[i];
    Value target{ObjectPtr(o)};
    Value action;
    if (o->isDerivedFrom("XbpStatic")) {
        if (!isTextLabel(o) || i + 1 >= kids.size()) return;
        target = Value(ObjectPtr(kids[i + 1]));
        action = focusAction();
    } else if (o->isDerivedFrom("XbpPushButton")) {
        action = pushButtonAction();
    } else if (o->isDerivedFrom("XbpRadioButton")) {
        action = radioButtonAction();
    } else if (o->isDerivedFrom("XbpCheckBox")) {
        action = checkBoxAction();
    } else if (o->isDerivedFrom("Xbp3State")) {
        action = threeStateAction();
    } else if (o->isDerivedFrom("XbpTabPage")) {
        action = tabPageAction();
    } else {
        return;
    }
    Value key = CreateShortCut(*o);
    if (!key.isNil()) AddShortCut(key, target, action);
}

// The list always begins with Esc and Enter, which close the window, whoever adds first.
void SCManager::startList() {
    if (aShortCuts_.isArray()) return;
    const Value dialog = selfValue();
    aShortCuts_ = Value::array();
    for (int key : {xbeK_ESC, xbeK_ENTER})
        aShortCuts_.arr()->items.push_back(Value::array({Value(key), dialog, postCloseTo(dialog)}));
}

bool SCManager::AddShortCut(const Value& nKey, const Value& oXbp, const Value& bBlock) {
    startList();
    aShortCuts_.arr()->items.push_back(Value::array({nKey, oXbp, bBlock}));
    return true;
}

Value SCManager::GetShortCut(int nKey) const {
    if (!aShortCuts_.isArray()) return {};
    for (const Value& e : aShortCuts_.arr()->items)
        if (e.at(1).isNum() && static_cast<int>(e.at(1).n()) == nKey) return e.at(2);
    return {};
}

bool SCManager::HandleShortcut(int nKeyCode) {
    if (!aShortCuts_.isArray() || aShortCuts_.size() == 0) return false;
    const std::vector<Value> entries = aShortCuts_.arr()->items;  // an action may add entries
    for (const Value& e : entries) {
        if (!e.at(1).isNum() || static_cast<int>(e.at(1).n()) != nKeyCode) continue;
        XbpPtr o = partOf(e.at(2));
        if (!o || !o->isVisible() || !o->isEnabled()) continue;
        evalBlock(e.at(3), {e.at(2)});
        return true;
    }
    return false;
}

Value EnableRadioButton(const XbpPtr& oXbp) {
    if (!oXbp) return {};
    if (XbpPtr parent = oXbp->parent()) {
        for (const XbpPtr& o : parent->childList()) {
            if (!o->isDerivedFrom("XbpRadioButton")) continue;
            Value v = controlValue(o);
            if (v.isLogical() && v.l()) {
                setControlValue(o, Value(false));
                break;
            }
        }
    }
    setControlValue(oXbp, Value(true));
    return {};
}

const ClassDesc& SCManager::scManagerDesc() {
    static const ClassDesc desc = [] {
        ClassDesc d("SCManager");
        d.member("aShortCuts", [](Object& o) { return manager(o).aShortCuts_; }, {}, Access::Protected);
        d.method("InitShortCuts", [](Object& o, Args& a) {
            manager(o).InitShortCuts(partOf(a[0]));
            return Value(o.self());
        });
        d.method("HandleShortcut", [](Object& o, Args& a) {
            return Value(a[0].isNum() && manager(o).HandleShortcut(static_cast<int>(a[0].n())));
        });
        d.method("AddShortCut", [](Object& o, Args& a) {
            return Value(manager(o).AddShortCut(a[0], a[1], a[2]));
        });
        d.method("GetShortCut", [](Object& o, Args& a) {
            return a[0].isNum() ? manager(o).GetShortCut(static_cast<int>(a[0].n())) : Value();
        });
        d.method("INIT", [](Object& o, Args&) { return Value(o.self()); });
        return d;
    }();
    return desc;
}

}  // namespace zev::editctl

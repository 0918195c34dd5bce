#include "masks/dialogff.h"

#include "masks/mask_builder.h"
#include "masks/value_util.h"
#include "platform/rt/block.h"
#include "platform/xbp/xbppart.h"

namespace zev::masks {

MaskArgs MaskArgs::from(const Args& a) {
    MaskArgs m;
    m.oParent = a[0];
    m.oOwner = a[1];
    m.aPos = a[2];
    m.ASize = a[3];
    m.aPP = a[4];
    m.lVisible = a[5];
    m.nBz = numArg(a[6]);
    m.cFF = rtrim(textArg(a[7]));
    m.nAnf = numArg(a[8]);
    m.nEnd = numArg(a[9]);
    m.nA = intArg(a[10]);
    return m;
}

DialogFF::DialogFF() { clearLists(); }

void DialogFF::clearLists() {
    for (Value* list : {&editControls, &BEArea, &BrowseFeld, &GruppenBox, &TextZeile, &DruckKnopf,
                        &MultiZeile, &SingleZeile, &appendControls_, &keyControls_})
        *list = emptyArray();
    BENr = BFNr = GBNr = TZNr = DKNr = MZNr = SZNr = 0;
}

void DialogFF::INIT(const MaskArgs&) {
    clearLists();
    Fancy = Value("");
    // The mask has no key handler of its own: adoption by the dialog replaces this block on
    // every edit control before a key can arrive.
    std::weak_ptr<Object> weak = self();
    keyboardBlock_ = makeBlock([weak](Args& a) -> Value {
        auto o = weak.lock();
        return o ? o->send("keyHandler", {a[0], a[2]}) : Value();
    });
}

void DialogFF::CREATE(const MaskArgs& a) { MaskBuilder(*this, a).run(); }

void DialogFF::destroy(const Value&) {
    clearLists();
    keyboardBlock_ = makeBlock([](Args&) { return Value(0); });
}

void DialogFF::addEditControl(const Value& oXbp) {
    if (!oXbp.isObject()) return;
    if (!containsObject(editControls, oXbp.deref().obj())) push(editControls, oXbp.deref());
    addKeyControl(oXbp);
}

void DialogFF::addAppendControl(const Value& oXbp) {
    if (!oXbp.isObject()) return;
    if (!containsObject(appendControls_, oXbp.deref().obj())) push(appendControls_, oXbp.deref());
    addKeyControl(oXbp);
}

void DialogFF::addKeyControl(const Value& oXbp) {
    if (!oXbp.isObject() || containsObject(keyControls_, oXbp.deref().obj())) return;
    push(keyControls_, oXbp.deref());
    if (xbp::XbpPtr part = xbp::partOf(oXbp.deref())) part->setSlot(xbp::Slot::Keyboard, keyboardBlock_);
}

void DialogFF::describeDialogFF(ClassDesc& c) {
    auto M = [](Object& o) -> DialogFF& { return static_cast<DialogFF&>(o); };
    c.member("appendMode", [M](Object& o) { return M(o).appendMode_; }, {}, Access::Protected);
    c.member("appendControls", [M](Object& o) { return M(o).appendControls_; }, {}, Access::Protected);
    c.member("keyControls", [M](Object& o) { return M(o).keyControls_; }, {}, Access::Protected);
    c.member("keyboardBlock", [M](Object& o) { return M(o).keyboardBlock_; }, {}, Access::Protected);
    for (auto [name, list] : {std::pair{"editControls", &DialogFF::editControls},
                              {"BEArea", &DialogFF::BEArea}, {"BrowseFeld", &DialogFF::BrowseFeld},
                              {"GruppenBox", &DialogFF::GruppenBox}, {"TextZeile", &DialogFF::TextZeile},
                              {"DruckKnopf", &DialogFF::DruckKnopf}, {"MultiZeile", &DialogFF::MultiZeile},
                              {"SingleZeile", &DialogFF::SingleZeile}, {"Fancy", &DialogFF::Fancy}})
        c.var<DialogFF>(name, list);
    for (auto [name, counter] : {std::pair{"BENr", &DialogFF::BENr}, {"BFNr", &DialogFF::BFNr},
                                 {"GBNr", &DialogFF::GBNr}, {"TZNr", &DialogFF::TZNr},
                                 {"DKNr", &DialogFF::DKNr}, {"MZNr", &DialogFF::MZNr},
                                 {"SZNr", &DialogFF::SZNr}})
        c.member(name, [M, counter](Object& o) { return Value(M(o).*counter); },
                 [M, counter](Object& o, const Value& v) { M(o).*counter = intArg(v); });
    c.method("INIT", [M](Object& o, Args& a) {
        M(o).INIT(MaskArgs::from(a));
        return Value(o.self());
    });
    c.method("CREATE", [M](Object& o, Args& a) {
        M(o).CREATE(MaskArgs::from(a));
        return Value(o.self());
    });
    c.method("destroy", [M](Object& o, Args& a) {
        M(o).destroy(a[0]);
        return Value(o.self());
    });
    c.method("addEditControl", [M](Object& o, Args& a) {
        M(o).addEditControl(a[0]);
        return Value(o.self());
    });
    c.method("addAppendControl", [M](Object& o, Args& a) {
        M(o).addAppendControl(a[0]);
        return Value(o.self());
    });
    c.method("addKeyControl", [M](Object& o, Args& a) {
        M(o).addKeyControl(a[0]);
        return Value(o.self());
    });
}

const ClassDesc& DialogFF::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("DialogFF");
        describeDialogFF(c);
        return c;
    }();
    return d;
}

void registerDialogFF() {
    registerClass("DialogFF", [](Args& a) {
        auto m = std::make_shared<DialogFF>();
        m->INIT(MaskArgs::from(a));
        return ObjectPtr(m);
    });
}

}  // namespace zev::masks

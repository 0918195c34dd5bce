// The order control screen (AuftrKontrolle): a register screen over the case table that shows
// the case read-only, its notes and the order's account in the second memo, recomputed after
// every completed move of the case record; its mask class is KontFF.
#include "invoicing/order_control.h"

#include "invoicing/common.h"
#include "invoicing/order_account.h"
#include "masks/value_util.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/notifier.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/functions.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/xbpsle.h"
#include "registers/register_screen.h"
#include "start/modal_fen.h"

namespace zev::invoicing {

using namespace zev::xbp;

namespace {

KontFF& K(Object& o) { return static_cast<KontFF&>(o); }

const ClassDesc& kontDesc() {
    static const ClassDesc d = [] {
        ClassDesc c("KontFF", {&masks::DialogFF::desc()});
        c.member("VArea", [](Object& o) { return Value(K(o).VArea); },
                 [](Object& o, const Value& v) { K(o).VArea = masks::intArg(v); });
        c.method("INIT", [](Object& o, Args& a) {
            K(o).INIT(masks::MaskArgs::from(a));
            return Value(o.self());
        });
        c.method("CREATE", [](Object& o, Args& a) {
            K(o).CREATE(masks::MaskArgs::from(a));
            return Value(o.self());
        });
        c.method("notify", [](Object& o, Args& a) {
            K(o).notify(masks::intArg(a[0]), a[1], a[2]);
            return Value(o.self());
        });
        c.method("INITCLASS", [](Object& o, Args&) { return Value(o.self()); });
        return c;
    }();
    return d;
}

XbpPtr memo(const masks::DialogFF& form, size_t n) {
    return masks::count(form.MultiZeile) >= n ? partOf(form.MultiZeile.at(n)) : nullptr;
}

void showAccount(const masks::DialogFF& form) {
    if (auto m = std::dynamic_pointer_cast<XbpMLE>(memo(form, 2))) m->setData();
}

// The mask must hold the memo that shows the account.
bool maskHasAccountMemo() {
    const int old = rdd::workspace().currentArea();
    rdd::workspace().select(29);
    int memos = 0;
    if (rdd::workspace().use(false, "s_kont", "s_kont", true)) {
        rdd::WorkArea& m = rdd::workspace().current();
        for (m.goTop(); !m.eof(); m.skip(1)) {
            const double pos = fieldNum(m, "field_pos");
            if (pos >= 0 && pos <= 299 && fieldText(m, "field_type") == "M") ++memos;
        }
        m.close();
    }
    rdd::workspace().select(old);
    if (memos >= 2) return true;
    ModalFen(Value("Die Maske s_kont hat kein ; Textfeld für das Konto!"_cp));
    return false;
}

std::string currentOrderKey() { return strNum(fieldNum(area(kCases), "auftrnr"), 6, 0); }

registers::RegisterMember makeMember(std::string cAuf) {
    registers::RegisterMember m;
    m.maskClass = "KontFF";
    m.area = 0;
    m.maskTable = "s_kont";
    m.firstRow = 0;
    m.lastRow = 299;
    m.title = "A U F T R A G S  -  K O N T R O L L E";
    m.drawingArea = "oKODA";
    m.enter = registers::EnterKey::Nothing;
    m.helpText = "f1_AK.dbf";
    m.controllerStart = 0;
    m.declare = [](PrivateFrame& f) {
        f.declare("oEdit");
        f.declare("oSle1");
        f.declare("cIK");
        f.declare("nVSum");
        f.declare("cKonto", Value(""));
    };
    m.openTable = [] { return maskHasAccountMemo(); };
    m.makeForm = [](const masks::MaskArgs& a) -> masks::DialogFFPtr {
        auto form = std::make_shared<KontFF>();
        form->INIT(a);
        form->CREATE(a);
        return form;
    };
    m.afterForm = [](registers::RegisterRun& run) {
        const masks::DialogFF& form = *run.form();
        vars::assign("oEdit", Value(ObjectPtr(run.form())));
        for (const Value& f : form.SingleZeile.arr()->items)
            if (auto sle = std::dynamic_pointer_cast<XbpSLE>(partOf(f))) sle->setEditable(false);
    };
    m.beforeRead = [cAuf](registers::RegisterRun& run) {
        auto account = std::dynamic_pointer_cast<XbpMLE>(memo(*run.form(), 2));
        if (!account) return;
        account->setFontCompoundName(Value(macro::nationMsg(122)));
        account->dataLink = makeBlock([](Args& a) {
            if (a.count() > 0 && a[0].isChar()) vars::assign("cKonto", a[0]);
            return Value(rtrim(varText("cKonto")));
        });
        account->setData();
        vars::assign("cKonto", Value(KontrRech(cAuf)));
    };
    m.onKey = [](registers::RegisterRun& run, int key, const XbpPtr& target) {
        const masks::DialogFF& form = *run.form();
        // Alt+G prints wherever the focus is, in the memos too.
        if (key == altKey('G'))
            Functions::call("BlattDRG", {Value("Bl_v"), Value(), Value(ObjectPtr(run.window()))});
        if (key != xbeK_ESC && key != xbeK_F10 && target && (target == memo(form, 1) || target == memo(form, 2))) {
            target->keyboard(key);
            return true;
        }
        return false;
    };
    return m;
}

}  // namespace

const ClassDesc& KontFF::classDesc() const { return kontDesc(); }

KontFF::KontFF() : registers::RegisterFF("KontFF") {}

void KontFF::INIT(const masks::MaskArgs& a) {
    RegisterFF::INIT(a);
    Fancy = Value("0");
}

void KontFF::CREATE(const masks::MaskArgs& a) { RegisterFF::CREATE(a); }

void KontFF::notify(int nEvent, const Value& mp1, const Value&) {
    if (nEvent != rdd::kDbNotification || masks::intArg(mp1) != rdd::kNotifyMoved) return;
    vars::assign("cKonto", Value(KontrRech(currentOrderKey())));
    showAccount(*this);
}

bool AuftrKontrolle(const std::string& cAuf, const Value& oDlg1) {
    rdd::WorkArea& best = area(kCases);
    if (!best.used() || best.eof() || fieldNum(best, "auftrnr") == 0) {
        ModalFen(Value("Kein Auftrag ausgewählt!"_cp), Value(), oDlg1);
        return true;
    }
    const registers::RegisterMember member = makeMember(cAuf);
    return registers::runRegisterScreen(member, oDlg1);
}

void registerKontFF() {
    registerClass("KontFF", [](Args& a) {
        auto m = std::make_shared<KontFF>();
        m->INIT(masks::MaskArgs::from(a));
        return ObjectPtr(m);
    });
}

}  // namespace zev::invoicing

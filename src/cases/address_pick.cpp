#include "cases/address_pick.h"

#include <array>

#include "cases/address_rules.h"
#include "cases/case_controls.h"
#include "masks/pick_list.h"
#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "start/table_routines.h"

namespace zev {

using namespace zev::literals;

namespace cases {

namespace {

constexpr int kRegister = 5;

rdd::WorkArea& registerArea() { return rdd::workspace().area(kRegister); }

Value registerField(const std::string& field) {
    rdd::WorkArea& r = registerArea();
    const int pos = field.empty() ? 0 : r.fieldPos(field);
    return pos > 0 ? r.fieldGet(pos) : Value("");
}

bool registerHas(const std::string& field) { return registerArea().fieldPos(field) > 0; }

void putField(rdd::WorkArea& a, const std::string& field, const Value& v) {
    if (const int pos = field.empty() ? 0 : a.fieldPos(field); pos > 0) a.fieldPut(pos, v);
}

Value fieldOf(rdd::WorkArea& a, const std::string& field) {
    const int pos = field.empty() ? 0 : a.fieldPos(field);
    return pos > 0 ? a.fieldGet(pos) : Value();
}

masks::PickList addressList() {
    const double nV = xbp::desktopSize().w / 800.0;
    masks::PickList list;
    list.title = "Adressen suchen:";
    list.width = static_cast<int>(770 * nV);
    list.height = static_cast<int>(500 * nV);
    list.background = 2;
    list.columns = {{"VERSKZ", 5, "Kennz"},   {"NAME1", 15, "Name1"},       {"NAME2", 15, "Name2"},
                    {"STRASSE", 15, "Straße"_cp}, {"PLZ_ORT", 15, "PLZ  Ort"}, {"TEL", 10, "Telefon"}};
    const std::string listing = firstFieldOf({"BRNAME", "ABRNAME", "ANSCHR1"}, registerHas);
    if (!listing.empty()) list.columns.push_back({listing, 20, "Name in der Aufstellung"});
    const std::string group = firstFieldOf({"GRUPPE", "ETGRUPPE"}, registerHas);
    if (!group.empty()) list.columns.push_back({group, 2, "Gruppe"});
    return list;
}

// The list over the register, positioned at the code; false when abandoned.
bool pickFromRegister(const std::string& cVerskz, const Value& oDlg1, int callerArea) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(kRegister);
    settings().softSeek = true;
    registerArea().seek(Value(cVerskz), true);
    settings().softSeek = false;
    bool taken = false;
    try {
        taken = masks::runPickList(oDlg1, addressList());
    } catch (...) {
        ws.select(callerArea);
        throw;
    }
    ws.select(callerArea);
    return taken;
}

// The deceased's (Yes) or the client's (No) fields from the entry, shown in their controls.
void copyPerson(const Value& oDlg1, const FieldCopies& copies) {
    for (const auto& [target, source] : copies) {
        Value v = registerField(source);
        putCaseField(target, v);
        showInControl(oDlg1, target, caseField(target));
    }
}

void askDeceasedOrClient(const Value& oDlg1) {
    int answer = xbp::ConfirmBox(xbp::partOf(oDlg1), "Verst: <Ja> / Auftraggeber: <Nein>",
                                 "Verstorbenen-Adresse ändern ?(ESC=keine) ..."_cp, xbp::XBPMB_YESNOCANCEL,
                                 xbp::XBPMB_WARNING | xbp::XBPMB_DEFBUTTON2);
    if (answer == xbp::XBPMB_RET_YES) copyPerson(oDlg1, deceasedCopies());
    else if (answer == xbp::XBPMB_RET_NO) copyPerson(oDlg1, clientCopies());
}

}  // namespace

}  // namespace cases

void KVWAdressen(const std::string& cVerskz, const Value& oDlg1, const std::string& cFAdr0,
                 const std::string& cFAdr1, const std::string& cFAdr2, const std::string& cFAdr3) {
    rdd::Workspace& ws = rdd::workspace();
    const int callerArea = ws.currentArea();
    rdd::WorkArea& a = ws.current();
    const std::array<std::string, 4> targets = {cFAdr0, cFAdr1, cFAdr2, cFAdr3};
    if (!a.used() || a.eof()) return;  // no case to fill
    PrivateFrame frame;
    frame.declare("oCB");
    Satzsp(oDlg1);
    const cases::CopyVariant variant = cases::copyVariant(cVerskz, cFAdr0, cFAdr1);
    if (variant == cases::CopyVariant::AtHome) {
        const Value values[4] = {Value(upper(cVerskz)), Value("zu Hause"), cases::caseField("STRASSE"),
                                 cases::caseField("PLZ_ORT")};
        for (int i = 0; i < 4; ++i) cases::putField(a, targets[i], values[i]);
    } else if (cases::pickFromRegister(cVerskz, oDlg1, callerArea)) {
        const std::vector<std::string> sources = cases::registerSources(variant);
        for (int i = 0; i < 4; ++i) cases::putField(a, targets[i], cases::registerField(sources[i]));
        if (variant == cases::CopyVariant::PriceTerms) cases::askDeceasedOrClient(oDlg1);
    }
    for (const std::string& t : targets)
        if (!t.empty()) cases::showInControl(oDlg1, t, cases::fieldOf(a, t));
    a.unlockRecord(a.recNo());
}

Value Ansprech(const Value& oDlg1, const Value&, const Value&) {
    Value bez = cases::caseField("ANSP_BEZ");
    if (bez.isChar() && bez.str().find_first_not_of(' ') != std::string::npos) {
        int answer = xbp::ConfirmBox(xbp::partOf(oDlg1), "Ist Ansprechpartner = Ehepartner?",
                                     "Ansprechpartner ändern"_cp, xbp::XBPMB_YESNO, xbp::XBPMB_QUESTION);
        if (answer != xbp::XBPMB_RET_YES) return Value(false);
    }
    rdd::Workspace& ws = rdd::workspace();
    if (!ws.area(1).used() || ws.area(1).eof()) return Value();  // no case on screen
    const int old = ws.currentArea();
    ws.select(1);
    Satzsp(oDlg1);
    Value anrede = cases::caseField("ANREDE");
    cases::SpouseAsClient s = cases::spouseAsClient(anrede.isChar() ? anrede.str() : std::string());
    if (!s.salutation.empty()) {
        cases::putCaseField("ANSP_ANR", Value(s.salutation));
        cases::putCaseField("ANSP_BEZ", Value(s.relation));
    }
    cases::putCaseField("ANSP_NAME", cases::caseField("NAME"));
    cases::putCaseField("ANSP_STR", cases::caseField("STRASSE"));
    cases::putCaseField("ANSP_ORT", cases::caseField("PLZ_ORT"));
    ws.area(1).unlockRecord(ws.area(1).recNo());
    ws.select(old);
    return Value();
}

}  // namespace zev

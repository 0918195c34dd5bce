#include "editctl/xbpget.h"
#include "insurance/versff.h"
#include "insurance/vers_rows.h"
#include "insurance/work_copy.h"
#include "masks/ovdialog.h"
#include "masks/pick_list.h"
#include "masks/value_util.h"
#include "registers/register_screen.h"
#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev {

using namespace zev::insurance;
using namespace zev::literals;
using namespace zev::xbp;

namespace {

constexpr int kInsurers = 5;

enum class Search { None, Name, Code };

Search searchOf(const std::string& cSuchFeld) {
    const std::string s = upper(cSuchFeld);
    if (s.starts_with("NAME1")) return Search::Name;
    if (s.starts_with("VERSKZ")) return Search::Code;
    return Search::None;
}

rdd::WorkArea& area(int n) { return rdd::workspace().area(n); }

std::string text(const Value& v) { return v.isChar() ? v.str() : std::string(); }

Value fieldOf(int a, const char* name) {
    const int pos = area(a).fieldPos(name);
    return pos > 0 ? area(a).fieldGet(pos) : Value();
}

void put(int a, const char* name, const Value& v) {
    const int pos = area(a).fieldPos(name);
    if (pos > 0) area(a).fieldPut(pos, v);
}

// The row a search starts from and what its searched field held before the search stored
// the clerk's text there.
struct SearchedRow {
    uint32_t rec = 0;
    std::string field;
    Value before;
};

// The entry field of the insurance form bound to a field of the work copy; reading it stores
// what it shows into the row. `row` learns what the row held before the clerk typed there.
Value readFormField(const Value& oDlg1, const std::string& field, SearchedRow& row) {
    row = {area(kWorkCopyArea).recNo(), field, fieldOf(kWorkCopyArea, field.c_str())};
    XbpPtr da = partOf(oDlg1);
    const int pos = area(kWorkCopyArea).fieldPos(field);
    XbpPtr f = da && pos > 0 ? da->childFromName(Value(pos)) : nullptr;
    if (!f) return row.before;
    if (auto get = std::dynamic_pointer_cast<editctl::XbpGet>(f)) row.before = get->loaded();
    return f->send("getData");
}

// The group of the insurer: gruppe, else etgruppe; a register with neither counts as any
// other group.
bool healthInsurer() {
    Value g = fieldOf(kInsurers, "GRUPPE");
    if (g.isNil()) g = fieldOf(kInsurers, "ETGRUPPE");
    return upper(text(g)).starts_with("K");
}

// The list window over the insurers; answers false when the user left it with Esc.
class InsurerList {
public:
    InsurerList(const Value& oDlg1, const std::string& title, double nV) {
        XbpPtr caller = partOf(oDlg1);
        dlg_ = XbpPart::make<masks::OVDialog>();
        dlg_->init(Value(ObjectPtr(AppDesktop())), caller ? caller->cargo : Value(),
                   pointValue({static_cast<int>(10 * nV), static_cast<int>(30 * nV)}),
                   sizeValue({static_cast<int>(330 * nV), static_cast<int>(250 * nV)}), Value(), Value(false));
        dlg_->taskList = true;
        dlg_->maxButton = false;
        dlg_->title = Value(title);
        dlg_->create();
        dlg_->setSlot(Slot::Close, makeBlock([](Args&) { return Value(); }));
        dlg_->drawingArea()->setColorBG(Value(13));
        const Value da{ObjectPtr(dlg_->drawingArea())};
        vars::assign("oCB", da);
        dlg_->drawingArea()->cargo = Value(ObjectPtr(dlg_));
        masks::MaskArgs a;
        a.oParent = da;
        a.oOwner = Value(ObjectPtr(dlg_));
        a.aPos = pointValue({static_cast<int>(330 * nV), 0});
        a.ASize = sizeValue({static_cast<int>(440 * nV), static_cast<int>(475 * nV)});
        a.nBz = 25 * nV;
        a.cFF = "s_vv";
        a.nAnf = 300;
        a.nEnd = 399;
        a.nA = kInsurers;
        form_ = VersFF::build(a);
        browse_ = masks::count(form_->BrowseFeld) > 0 ? partOf(form_->BrowseFeld.at(1)) : nullptr;
        if (browse_) browse_->show();
        dlg_->setModalState(XBP_DISP_APPMODAL);
        dlg_->show();
        if (browse_) SetAppFocus(browse_);
    }
    ~InsurerList() {
        area(kInsurers).notifier().resume();
        dlg_->setModalState(XBP_DISP_MODELESS);
        area(kInsurers).notifier().remove(form_);
        form_->destroy();
        dlg_->destroy();
        area(kInsurers).notifier().remove(dlg_);
        area(kInsurers).clearFilter();
        vars::assign("oCB", Value());
    }

    bool run() { return masks::runPickLoop(dlg_); }

private:
    std::shared_ptr<masks::OVDialog> dlg_;
    VersFFPtr form_;
    XbpPtr browse_;
};

// The row stood on (the current row of the work copy) gets back what the search's text
// replaced in its searched field.
void giveBack(const SearchedRow& searched) {
    if (area(kWorkCopyArea).recNo() == searched.rec) put(kWorkCopyArea, searched.field.c_str(), searched.before);
}

// Which row receives the insurer: the current one, or (No) the first empty row or a new one,
// the row stood on getting back what the search's text replaced. False when the user cancels.
bool chooseRow(const Value& oDlg1, const SearchedRow& searched) {
    if (!holdsInsurer(kWorkCopyArea)) return true;
    const int answer = ConfirmBox(partOf(oDlg1), "ersetzen: <Ja> / anhängen: <Nein>"_cp, "Versicherungseintrag ...",
                                  XBPMB_YESNOCANCEL, XBPMB_WARNING);
    if (answer == XBPMB_RET_YES) return true;
    if (answer != XBPMB_RET_NO) return false;
    rdd::WorkArea& c = area(kWorkCopyArea);
    giveBack(searched);
    c.goTop();
    while (!c.eof() && !isEmptyRow(kWorkCopyArea)) c.skip(1);
    if (c.eof()) c.append();
    return true;
}

void fillRow() {
    const int w = kWorkCopyArea;
    put(w, "AUFTRNR", Value(currentOrder()));
    put(w, "VERSKZ", fieldOf(kInsurers, "VERSKZ"));
    put(w, "BB", Value(lineNumberText(area(w).recNo())));
    if (area(w).fieldPos("KENNZAB") > 0) put(w, "KENNZAB", Value("B"));
    else put(w, "AUSW1", Value("B"));
    put(w, "ERF_DATUM", Value::date(today()));
    for (const char* f : {"NAME1", "NAME2", "STRASSE", "PLZ_ORT"}) put(w, f, fieldOf(kInsurers, f));
    put(w, "ANL1", Value("1 Vollmacht"));
    put(w, "ANL2", Value("1 Sterbeurkunde"));
    if (healthInsurer()) {
        put(w, "ANL3", Value("1 Rechnung"));
        put(w, "ANL4", Value("1 Krankenschein-Heft"));
        put(w, "ANL5", Value("1 Kopie des Rentenbescheids"));
    } else {
        put(w, "ANL3", Value("1 Vers.-Karte"));
    }
}

}  // namespace

bool VersSuch(const Value& oDlg1, const std::string& cSuchFeldIn) {
    rdd::Workspace& ws = rdd::workspace();
    std::string cSuchFeld = cSuchFeldIn;
    std::string cVerskz;
    bool lFlucht = false;
    XbpPtr focus = focusPart();
    const int oldArea = ws.currentArea();
    const double nV = desktopSize().w / 800.0;
    PrivateFrame frame;
    frame.declare("oCB");

    rdd::WorkArea& old = ws.area(oldArea);
    old.notifier().suspend();
    // Every way out: the remembered area selected, its notifications on, the window re-reads.
    auto finish = [&](bool result) {
        ws.select(oldArea);
        old.notifier().resume();
        old.skip(0);
        if (focus && !focus->isDestroyed()) SetAppFocus(focus);
        return result;
    };
    const Search kind = searchOf(cSuchFeld);
    SearchedRow searched;
    if (kind == Search::None) return finish(false);
    ws.select(kInsurers);
    rdd::WorkArea& vers = ws.current();
    vers.notifier().suspend();

    if (kind == Search::Name) {
        cSuchFeld = masks::rtrim(text(readFormField(oDlg1, "NAME1", searched)));
        registers::setTextFilter(kInsurers, "NAME1", cSuchFeld);
    } else {
        cVerskz = masks::rtrim(text(readFormField(oDlg1, "VERSKZ", searched)));
        ws.select(kInsurers);
        vers.seek(Value(cVerskz), true);
    }
    ws.select(kInsurers);

    const bool exact = kind == Search::Code && !vers.eof() &&
                       upper(masks::rtrim(text(fieldOf(kInsurers, "VERSKZ")))) == upper(cVerskz);
    if (exact) {
        vers.notifier().resume();
    } else {
        InsurerList list(oDlg1, "Versicherungsadresse suchen zu " + cVerskz, nV);
        lFlucht = !list.run();
    }
    ws.select(kInsurers);
    // Leaving the list on no insurer (nothing found, or behind the last code) takes nothing:
    // the search's text was no entry, so the row gets back what it replaced and the window
    // shows the row as it stands. Esc keeps what was typed.
    const bool noInsurer = !lFlucht && vers.eof();
    if (vers.eof()) lFlucht = true;
    cVerskz = text(fieldOf(kInsurers, "VERSKZ"));
    ws.select(kWorkCopyArea);
    if (noInsurer) giveBack(searched);
    if (!lFlucht) {
        if (!chooseRow(oDlg1, searched)) return finish(false);
        fillRow();
    }
    return finish(true);
}

}  // namespace zev

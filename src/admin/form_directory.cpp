#include "admin/form_directory.h"

#include <algorithm>

#include "admin/admin_ff.h"
#include "admin/table_access.h"
#include "admin/table_guard.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/appbrowse.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/look.h"
#include "platform/xbp/xbplistbox.h"
#include "registers/register_screen.h"
#include "sheets/print_job.h"
#include "start/table_routines.h"

namespace zev::admin {

using namespace zev::literals;

namespace {

constexpr int kDirArea = 17, kPrinterArea = 22, kSettingsArea = 23;
const int kHpFields[7] = {3, 1, 2, 7, 8, 9, 10};
const int kEpFields[7] = {6, 4, 5, 12, 13, 14, 15};

Value numberList(const int (&n)[7]) {
    std::vector<Value> v;
    for (int x : n) v.push_back(Value(x));
    return Value::array(v);
}

std::string slotValue(rdd::WorkArea& a, int field) {
    if (!a.used() || field < 1 || field > a.fieldCount()) return {};
    Value v = a.fieldGet(field);
    return v.isChar() ? v.str() : std::string();
}

void fillList(xbp::XbpListbox& lb, const Value& aF1, int mark) {
    rdd::WorkArea& p = rdd::workspace().area(kPrinterArea);
    lb.clear();
    for (size_t i = 1; i <= aF1.size(); ++i) lb.addItem(slotValue(p, masks::intArg(aF1.at(i))));
    lb.mark(mark);
}

// The font list in the form's second area; selecting a slot opens its font dialog.
void makeFontList(registers::RegisterRun& run) {
    auto form = std::dynamic_pointer_cast<FormFF>(run.form());
    if (!form || masks::count(form->BEArea) < 2) return;
    const double nV = run.nV();
    const Value parent = form->BEArea.at(2);
    auto lb = xbp::XbpPart::make<xbp::XbpListbox>();
    lb->init(parent, parent, xbp::pointValue({int(100 * nV), int(10 * nV)}),
             xbp::sizeValue({int(150 * nV), int(100 * nV)}));
    const Value aF1 = numberList(kHpFields), aF2 = numberList(kEpFields);
    rdd::WorkArea& p = rdd::workspace().area(kPrinterArea);
    for (int f : kHpFields) lb->addItem(slotValue(p, f));
    lb->create();
    lb->mark(1);
    std::weak_ptr<xbp::XbpListbox> weak = lb;
    lb->setSlot(xbp::Slot::ItemSelected, makeBlock([weak, aF1, aF2](Args&) {
                    if (auto l = weak.lock()) ZeichenSatz(vars::get("oFVDA"), Value(ObjectPtr(l)), aF1, aF2, l->marked());
                    return Value();
                }));
    form->LBox = Value(ObjectPtr(lb));
}

// The printer table on its last record; a table of one record (or none) gets a blank one.
void openPrinterTable() {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(kPrinterArea);
    DBaufmachen("drubef");
    rdd::WorkArea& p = ws.current();
    p.goBottom();
    if (p.recNo() <= 1) Satzappend();
}

bool openDirectory() {
    rdd::Workspace& ws = rdd::workspace();
    openPrinterTable();
    auto closePrinter = [&] { ws.area(kPrinterArea).close(); };
    if (!rdd::findFile("BL_DIR.DBF", ".dbf")) {
        xbp::MsgBox("Formularverzeichnis BL_DIR.DBF nicht gefunden.");
        closePrinter();
        return false;
    }
    ws.select(kDirArea);
    if (!openExclusive("BL_DIR", "sd")) {
        closePrinter();
        return false;
    }
    ws.current().goTop();
    ws.current().skip(0);
    return true;
}

const registers::RegisterMember& deleteMember() {
    static const registers::RegisterMember m = [] {
        registers::RegisterMember d;
        d.area = kDirArea;
        d.skipAfterDelete = 0;
        return d;
    }();
    return m;
}

// The edit form of the current record in the third child of oDlg1, until the user closes it.
void editRecord(const Value& oDlg1, const char* variable) {
    xbp::XbpPtr da = xbp::partOf(oDlg1);
    const auto children = da ? da->childList() : std::vector<xbp::XbpPtr>{};
    xbp::XbpPtr parent = children.size() >= 3 ? children[2] : da;
    if (!parent) return;
    PrivateFrame frame;
    auto e = xbp::XbpPart::make<xbp::AppEdit>();
    e->init(Value(ObjectPtr(parent)), {}, xbp::pointValue({0, 0}), xbp::sizeValue(parent->currentSize()));
    frame.declare(variable, Value(ObjectPtr(e)));
    e->create();
    e->display();
    e->hide();
    e->destroy();
}

// Close events the edit form left behind would close the form directory as well.
void dropCloseEvents() {
    Value mp1, mp2;
    xbp::XbpPtr o;
    while (xbp::detail::peekEvent(xbp::xbeP_Close, mp1))
        xbp::detail::waitEvent(xbp::xbeP_Close, 0, xbp::detail::WaitKind::Timed, mp1, mp2, o);
}

}  // namespace

bool FormularVerwaltung(const Value& oDlg1) {
    registers::RegisterMember m;
    m.maskClass = "FormFF";
    m.area = kDirArea;
    m.maskTable = "s_form";
    m.firstRow = 0;
    m.lastRow = 299;
    m.title = "F O R M U L A R - Verwaltung und P A R A M E T E R - Einstellung";
    m.drawingArea = "oFVDA";
    m.enter = registers::EnterKey::Nothing;
    m.helpText = "f1_FV.dbf";
    m.keyField = "name";
    m.skipAfterDelete = 0;
    m.declare = [](PrivateFrame& f) {
        f.declare("cDatei", Value("BL_DIR"));
        for (const char* n : {"oPS", "appObject"}) f.declare(n);
    };
    m.openTable = [] { return openDirectory(); };
    m.makeForm = [](const masks::MaskArgs& a) -> masks::DialogFFPtr { return FormFF::build(a); };
    m.afterForm = [](registers::RegisterRun& r) { makeFontList(r); };
    m.beforeRead = [](registers::RegisterRun&) { rdd::workspace().area(kDirArea).goTop(); };
    m.closeTable = [] {
        rdd::workspace().area(kDirArea).close();
        rdd::workspace().area(kPrinterArea).close();
    };
    registers::runRegisterScreen(m, oDlg1);
    return true;
}

bool FormNeu(const Value& oDlg1) {
    rdd::WorkArea& a = rdd::workspace().area(kDirArea);
    if (a.used()) appendRowAndFocus(a, oDlg1, a.fieldPos("NAME"));
    return true;
}

bool FormEntf(const Value& oDlg1) { return registers::registerDelete(deleteMember(), oDlg1); }

Value Inhalt(const std::string& cInhalt) {
    rdd::Workspace& ws = rdd::workspace();
    const std::string name = baseName(cInhalt);
    ws.select(kDirArea);
    if (!rdd::findFile(name, ".dbf")) {
        fileNotFound(name);
        return Value(false);
    }
    if (!ws.current().used() || !rdd::sameNameIgnoringCase(rdd::baseName(ws.current().table()->path()), name))
        if (!tableFree(name)) return Value(false);
    vars::assign("cDatei", Value(name));
    rdd::WorkArea& a = ws.current();
    // The clients belong to the area and stay registered across the new open.
    if (!openExclusive(name, "sd")) return Value(false);
    a.goTop();
    a.skip(0);
    return Value(true);
}

std::pair<std::string, double> slotFont(const std::string& name) {
    const std::string up = upper(name);
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    long len;
    if (size_t p = up.find("FETT"); p != std::string::npos) len = static_cast<long>(p + 1) - 5;
    else if (size_t k = up.find("KURS"); k != std::string::npos) len = static_cast<long>(k + 1) - 5;
    else len = static_cast<long>(trimmed.size()) - 3;
    std::string family = len > 0 && name.size() > 3 ? name.substr(3, static_cast<size_t>(len)) : std::string();
    const double points = val(name.substr(0, std::min<size_t>(2, name.size())));
    return {family, points};
}

std::string slotText(double points, const std::string& family, bool bold, bool italic) {
    const int size = std::clamp(static_cast<int>(points), 0, 99);
    std::string s = (size < 10 ? " " : "") + std::to_string(size) + "." + family;
    if (bold) s += " FETT";
    if (italic) s += " KURSIV";
    return s;
}

void ZeichenSatz(const Value& oDlg1, const Value& oListBox, const Value& aF1, const Value& aF2, int nFNr) {
    if (nFNr < 1 || nFNr > static_cast<int>(aF1.size()) || nFNr > static_cast<int>(aF2.size())) return;
    rdd::Workspace& ws = rdd::workspace();
    rdd::WorkArea& p = ws.area(kPrinterArea);
    if (!p.used()) return;
    const int hp = masks::intArg(aF1.at(nFNr)), ep = masks::intArg(aF2.at(nFNr));
    const std::string slot = slotValue(p, hp);
    const auto [family, points] = slotFont(slot);
    const xbp::FontSpec styles = xbp::parseCompoundName(slot);
    const int oldArea = ws.currentArea();
    auto ps = sheets::PrinterPS();
    ws.select(kPrinterArea);
    xbp::XbpPtr da = xbp::partOf(oDlg1);
    xbp::XbpPtr owner = da ? xbp::partOf(da->cargo) : nullptr;
    auto chosen = xbp::fontDialog(owner, {}, family, points, styles.bold, styles.italic);
    // OK on the preset leaves the slot as it stands, in its own spelling.
    const bool unchanged = chosen && chosen->family == family && chosen->points == points &&
                           chosen->bold == styles.bold && chosen->italic == styles.italic;
    if (chosen && !unchanged) {
        Satzsp(vars::get("oFVDA"));
        const std::string text = slotText(chosen->points, chosen->family, chosen->bold, chosen->italic);
        p.fieldPut(hp, Value(text));
        p.fieldPut(ep, Value(text));
        p.commit();
        p.unlock();
        if (auto lb = std::dynamic_pointer_cast<xbp::XbpListbox>(xbp::partOf(oListBox))) fillList(*lb, aF1, nFNr);
    }
    if (ps) sheets::DestroyDevice(ps);
    ws.select(oldArea);
}

void FVParam(const Value& oDlg1) {
    rdd::Workspace& ws = rdd::workspace();
    const int oldArea = ws.currentArea();
    if (ws.area(kSettingsArea).used()) return;
    ws.select(kSettingsArea);
    DBaufmachen("mwstdat");
    editRecord(oDlg1, "appParam");
    ws.area(kSettingsArea).close();
    dropCloseEvents();
    ws.select(oldArea);
    if (xbp::XbpPtr da = xbp::partOf(oDlg1)) da->invalidateRect();
}

void FVParam2(const Value& oDlg1) {
    rdd::Workspace& ws = rdd::workspace();
    const int oldArea = ws.currentArea();
    rdd::WorkArea& p = ws.area(kPrinterArea);
    if (!p.used() || p.recNo() == 1) return;
    ws.select(kPrinterArea);
    p.goTop();
    editRecord(oDlg1, "appParam2");
    p.goBottom();
    dropCloseEvents();
    ws.select(oldArea);
    if (xbp::XbpPtr da = xbp::partOf(oDlg1)) da->invalidateRect();
}

}  // namespace zev::admin

#include "admin/files_eingabe.h"

#include <QSizeF>
#include <filesystem>
#include <set>

#include "admin/admin_ff.h"
#include "admin/layout_drawing.h"
#include "admin/table_access.h"
#include "admin/table_guard.h"
#include "masks/value_util.h"
#include "platform/base/cp850.h"
#include "platform/gra/gra_api.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/block.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "registers/register_screen.h"

namespace zev::admin {

using namespace zev::literals;

namespace {

constexpr int kArea = 16;

bool contains(const std::string& s, const char* word) { return upper(s).find(word) != std::string::npos; }

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The name of the table to edit (without directory and extension), or "" when the editor
// ends: the file dialog opens when cForm is empty, missing or of the other kind.
std::string chooseTable(const Value& oDlg1, TableKind kind, const Value& cForm) {
    const std::string form = baseName(trimRight(cForm.isChar() ? cForm.str() : std::string()));
    const bool exists = !form.empty() && rdd::findFile(form + ".dbf", ".dbf").has_value();
    const bool pick = form.empty() || !exists || (kind == TableKind::Masks && contains(form, "BL_")) ||
                      (kind == TableKind::Sheets && contains(form, "S_"));
    std::string file = form + ".dbf";
    if (pick) {
        if (kind == TableKind::None) return {};
        xbp::XbpPtr caller = xbp::partOf(oDlg1);
        xbp::XbpPtr owner = caller ? xbp::partOf(caller->cargo) : nullptr;
        auto chosen = xbp::fileDialog(owner, "Wählen Sie eine Datei"_cp,
                                      kind == TableKind::Masks ? "S_*.dbf" : "BL_*.dbf");
        if (!chosen) return {};
        file = baseName(*chosen);
    }
    auto found = rdd::findFile(file, ".dbf");
    if (!found) return {};
    const std::string name = rdd::baseName(*found);
    return name.substr(0, name.find('.'));
}

// The fields the editor's mask binds in rows 0-299 (entry fields and memos).
std::set<std::string> boundFields(const std::string& cDat) {
    std::set<std::string> fields;
    withTableOpen(cDat, true, [&](rdd::WorkArea& m) {
        for (m.goTop(); !m.eof(); m.skip(1)) {
            const double pos = fieldNumber(m, "FIELD_POS");
            const std::string type = fieldText(m, "FIELD_TYPE");
            const std::string name = trimRight(fieldText(m, "FIELD_NAME"));
            if (pos < 0 || pos > 299 || type.empty() || name.empty()) continue;
            if (std::string("CNDLM").find(type[0]) != std::string::npos) fields.insert(upper(name));
        }
    });
    return fields;
}

// Opens the definition table in area 16 and copies it into s_temp, opened in its place.
// False (with the message said) when it cannot be edited.
bool copyToWork(const std::string& cDatei, const std::string& cDat) {
    if (rdd::sameNameIgnoringCase(cDatei, "s_temp")) {
        notDefinitionTable(cDatei);
        return false;
    }
    if (!workCopyFree()) return false;
    rdd::Workspace& ws = rdd::workspace();
    ws.select(kArea);
    if (!openExclusive(cDatei, "sd")) return false;
    rdd::WorkArea& a = ws.current();
    for (const std::string& f : boundFields(cDat))
        if (!hasField(a, f)) {
            a.close();
            notDefinitionTable(cDatei);
            return false;
        }
    // Masks (and position-ordered sheets) are copied in position order; a table without
    // positions keeps its record order.
    if ((contains(cDatei, "S_") || contains(cDatei, "BL_PRNT")) && hasField(a, "FIELD_POS"))
        a.createIndex("dFldPos", "Str(field_pos,3,0)");
    a.copyTo("s_temp");
    a.close();
    if (!openExclusive("s_temp", "sd")) return false;
    return true;
}

// Copies the work copy file over the definition table, without the empty rows; false when
// the table could not be written (the message said why).
bool writeBack(TableKind kind, const std::string& cDatei) {
    rdd::Workspace& ws = rdd::workspace();
    ws.select(kArea);
    ws.current().close();
    if (!tableFree(cDatei)) return false;
    if (!openExclusive("s_temp", "sd")) return false;
    rdd::Scope scope;
    scope.forBlock = makeBlock([kind](Args&) { return Value(keepsRow(kind)); });
    ws.current().copyTo(cDatei, scope);
    ws.current().close();
    return true;
}

// The work copy's files, once it is written back.
void eraseWorkCopy() {
    std::error_code ec;
    for (const char* ext : {".dbf", ".dbt"})
        if (auto f = rdd::findFile("s_temp", ext)) std::filesystem::remove(*f, ec);
}

// The layout canvas: the area of the mask's third area row, reduced page of the mask's
// design size with the drawing as paint callback; an empty A4 page for sheets.
void makeCanvas(registers::RegisterRun& run, TableKind kind) {
    const auto& form = run.form();
    if (!form || kind == TableKind::None || masks::count(form->BEArea) <= 3) return;
    xbp::XbpPtr canvas = xbp::partOf(form->BEArea.at(4));
    if (!canvas) return;
    auto ps = std::make_shared<gra::XbpPresSpace>();
    if (kind == TableKind::Masks) {
        ps->create(gra::deviceOf(Value(ObjectPtr(canvas))), QSizeF(770, 530));
        ps->setViewPort(gra::GraRect{0, 0, 308, 200});
        canvas->setSlot(xbp::Slot::Paint, makeBlock([ps](Args&) {
                            Zeichnen(*ps, kArea, 1, 499);
                            return Value();
                        }));
    } else {
        ps->create(gra::deviceOf(Value(ObjectPtr(canvas))), QSizeF(2100, 2970), gra::GRA_PU_LOMETRIC);
        ps->setViewPort(gra::GraRect{0, 0, 200, 290});
    }
    vars::assign("oPS", Value(ObjectPtr(ps)));
}

const registers::RegisterMember& deleteMember() {
    static const registers::RegisterMember m = [] {
        registers::RegisterMember d;
        d.area = kArea;
        d.skipAfterDelete = 0;
        return d;
    }();
    return m;
}

}  // namespace

TableKind kindOfEditor(const std::string& cDat) {
    if (contains(cDat, "FILES")) return TableKind::Masks;
    if (contains(cDat, "PRNT")) return TableKind::Sheets;
    return TableKind::None;
}

bool keepsRow(TableKind kind) {
    const rdd::WorkArea& a = rdd::workspace().current();
    auto filled = [&](const char* f) {
        return hasField(a, f) && !isEmptyValue(a.fieldGet(a.fieldPos(f)));
    };
    if (kind == TableKind::Masks) return filled("FIELD_POS") || filled("FIELD_NAME") || filled("TEXT");
    if (kind == TableKind::Sheets) return filled("SPALTE") || filled("ZEILE") || filled("TEXT") || filled("FELD");
    return false;
}

bool FilesEingabe(const Value& oDlg1, const std::string& cDat, const Value& cForm) {
    rdd::Workspace& ws = rdd::workspace();
    const int oldArea = ws.currentArea();
    const TableKind kind = kindOfEditor(cDat);
    const std::string cDatei = chooseTable(oDlg1, kind, cForm);
    if (cDatei.empty()) return true;
    const bool copied = copyToWork(cDatei, cDat);
    ws.select(oldArea);
    if (!copied) return true;

    bool discard = false;
    registers::RegisterMember m;
    m.maskClass = "FilesFF";
    m.area = kArea;
    m.maskTable = cDat;
    m.firstRow = 0;
    m.lastRow = 299;
    m.title = "Eingabe/Änderung von: "_cp + cDatei;
    m.drawingArea = "oFEDA";
    m.enter = registers::EnterKey::Nothing;
    m.helpText = "f1_AE.dbf";
    m.declare = [&](PrivateFrame& f) {
        f.declare("cDatei", Value(cDatei));
        f.declare("oPS");
    };
    m.makeForm = [](const masks::MaskArgs& a) -> masks::DialogFFPtr { return FilesFF::build(a); };
    m.afterForm = [kind](registers::RegisterRun& r) { makeCanvas(r, kind); };
    m.onKey = [&discard](registers::RegisterRun&, int key, const xbp::XbpPtr&) {
        if (key == xbp::xbeK_ESC) discard = true;
        else if (key == xbp::xbeK_F10) discard = false;
        return false;
    };
    // The copy goes once its rows are in the table; left with Esc it stays for the next run,
    // which overwrites it.
    m.closeTable = [&] {
        const bool stored = !discard && kind != TableKind::None && writeBack(kind, cDatei);
        rdd::workspace().area(kArea).close();
        if (stored) eraseWorkCopy();
    };
    registers::runRegisterScreen(m, oDlg1);
    return true;
}

bool FilesNeu(const Value& oDlg1) {
    rdd::WorkArea& a = rdd::workspace().area(kArea);
    if (a.used()) appendRowAndFocus(a, oDlg1, 1);
    return true;
}

bool FilesEntf(const Value& oDlg1) { return registers::registerDelete(deleteMember(), oDlg1); }

}  // namespace zev::admin

#include "admin/table_guard.h"

#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/xbp/dialogs.h"

namespace zev::admin {

using namespace zev::literals;

void notDefinitionTable(const std::string& name) {
    xbp::MsgBox(name + " ist keine Masken- oder Blatttabelle.");
}

void fileNotFound(const std::string& name) { xbp::MsgBox("Datei " + name + ".dbf nicht gefunden."); }

void heldElsewhere(const std::string& name) {
    xbp::MsgBox("Die Datei " + name + " wird gerade an einem anderen Arbeitsplatz benutzt.");
}

bool openExclusive(const std::string& table, const std::string& alias) {
    if (!rdd::findFile(table, ".dbf")) {
        fileNotFound(table);
        return false;
    }
    rdd::Workspace& ws = rdd::workspace();
    ws.setNetErr(false);
    if (ws.current().use(table, alias, false, false)) return true;
    heldElsewhere(table);
    return false;
}

// Tries an exclusive open in a free area and closes it again.
static bool canHold(const std::string& table) {
    rdd::Workspace& ws = rdd::workspace();
    const int area = ws.freeArea();
    if (area <= 0) return true;
    rdd::WorkArea& a = ws.area(area);
    const bool ok = a.use(table, "ADMCHECK", false, false);
    a.close();
    return ok;
}

bool tableFree(const std::string& table) {
    if (!rdd::findFile(table, ".dbf") || canHold(table)) return true;
    heldElsewhere(table);
    return false;
}

bool workCopyFree() {
    if (!rdd::findFile("s_temp", ".dbf") || canHold("s_temp")) return true;
    xbp::MsgBox("Die Masken- und Formularbearbeitung läuft schon an einem anderen Arbeitsplatz."_cp);
    return false;
}

void withTableOpen(const std::string& table, bool asSetting, const std::function<void(rdd::WorkArea&)>& fn) {
    if (!rdd::findFile(table, ".dbf")) return;
    rdd::Workspace& ws = rdd::workspace();
    const int area = ws.freeArea();
    if (area <= 0) return;
    rdd::WorkArea& a = ws.area(area);
    const bool shared = asSetting ? !settings().exclusive : true;
    if (!a.use(table, "ADMREAD", shared, true)) return;
    fn(a);
    a.close();
}

}  // namespace zev::admin

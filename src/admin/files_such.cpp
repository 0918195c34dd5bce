#include "admin/files_such.h"

#include "admin/admin_ff.h"
#include "admin/table_access.h"
#include "admin/table_guard.h"
#include "platform/base/cp850.h"
#include "platform/base/settings.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/vars.h"
#include "platform/xbp/events.h"
#include "registers/register_screen.h"
#include "start/table_routines.h"

namespace zev::admin {

using namespace zev::literals;

namespace {

constexpr int kDirArea = 26;

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Opens the table in the area under "sd" in the mode of the global setting, ordered by
// position when it has positions. The caller's table stays when the new one cannot be opened.
bool openPicked(rdd::WorkArea& a, const std::string& name) {
    if (!rdd::findFile(name, ".dbf")) {
        fileNotFound(name);
        return false;
    }
    const bool shared = !settings().exclusive;
    if (!shared && !tableFree(name)) return false;
    if (!a.use(name, "sd", shared, false)) {
        heldElsewhere(name);
        return false;
    }
    if (hasField(a, "FIELD_POS")) a.createIndex("dFldPos", "Str(field_pos,3,0)");
    return true;
}

std::string pick(const Value& oDlg1, const std::string& cDatei) {
    rdd::Workspace& ws = rdd::workspace();
    const int oldArea = ws.currentArea();
    rdd::WorkArea& caller = ws.current();
    const uint32_t rec = caller.recNo();
    xbp::XbpPtr focus = xbp::focusPart();
    PrivateFrame frame;
    frame.declare("oCB");
    caller.notifier().suspend();
    auto giveFocusBack = [&] {
        if (focus && !focus->isDestroyed()) xbp::SetAppFocus(focus);
    };

    ws.select(kDirArea);
    DBaufmachen("s_dir");
    rdd::WorkArea& dir = ws.current();
    const std::string wanted = trimRight(cDatei);
    bool listed = false;
    for (dir.goTop(); !dir.eof(); dir.skip(1))
        if (fieldText(dir, "FIELD_NAME").compare(0, wanted.size(), wanted) == 0) {
            listed = true;
            break;
        }
    if (!listed) dir.goTop();

    // Listed and existing: opened at once on its highest position.
    if (listed && !cDatei.empty() && rdd::findFile(cDatei + ".dbf", ".dbf")) {
        dir.close();
        ws.select(oldArea);
        const bool opened = openPicked(caller, baseName(cDatei));
        caller.notifier().resume();
        if (opened) caller.goBottom();
        giveFocusBack();
        return cDatei;
    }

    registers::SearchWindow w;
    w.oDlg1 = oDlg1;
    w.title = "Dateien suchen";
    w.maskTable = "s_files";
    w.area = kDirArea;
    w.makeForm = [](const masks::MaskArgs& a) -> masks::DialogFFPtr { return FilesFF::build(a); };
    const bool cancelled = registers::runSearchWindow(w);
    const std::string result = baseName(trimRight(dir.eof() ? std::string() : fieldText(dir, "FIELD_NAME")));
    dir.close();
    ws.select(oldArea);
    bool opened = false;
    if (!cancelled) {
        if (result.empty()) fileNotFound(result);
        else opened = openPicked(caller, result);
    }
    if (!opened && caller.used()) caller.goTo(rec);
    if (caller.used()) caller.setOrder(caller.orderCount() > 0 ? 1 : 0);
    caller.notifier().resume();
    if (caller.used()) caller.skip(0);
    giveFocusBack();
    return result;
}

}  // namespace

std::string FilesSuch(const Value& oDlg1, const std::string& cDatei) { return pick(oDlg1, cDatei); }
std::string FormSuch(const Value& oDlg1, const std::string& cDatei) { return pick(oDlg1, cDatei); }

}  // namespace zev::admin

#include "start/cue_notice.h"

#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/base/file_rights.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/xbp/dialogs.h"
#include "start/error_handler.h"
#include "start/table_thread.h"

namespace zev::start {

using namespace zev::literals;

const char* const kCueNoticeTitle = "Fehlendes Schreibrecht";

namespace {

bool tellCueTrouble(const std::string& cuePath, int err) {
    if (!windowThreadReachable()) return false;  // an engine helper thread: told after a later save
    const std::string text = cueNoticeText(cuePath, accountName());
    logNotice("Speichern", text, cuePath, err);
    rdd::Workspace& ws = rdd::workspace();
    const int selected = ws.currentArea();
    onWindowThread([&] { xbp::MsgBox(text, kCueNoticeTitle); });
    ws.select(selected);
    return true;
}

}  // namespace

std::string cueNoticeText(const std::string& cuePath, const std::string& account) {
    const std::filesystem::path p(cuePath);
    return "Der Datei " + p.filename().string() + " ; im Arbeitsverzeichnis " + p.parent_path().string() +
           " ; fehlt das Schreibrecht für das Benutzerkonto \""_cp + account + "\". ; ; " +
           "Ihre Eingaben sind gespeichert. ; ; Bitte lassen Sie Ihren Systembetreuer allen Benutzerkonten ; "
           "der Arbeitsplätze Schreibrecht auf das Arbeitsverzeichnis ; und alle seine Dateien geben "_cp +
           "(etwa über eine gemeinsame Gruppe)."_cp;
}

void installCueNotice() { rdd::setCueTroubleHook(&tellCueTrouble); }

}  // namespace zev::start

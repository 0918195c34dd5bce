#include "start/write_failure.h"

#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/rdd/rdd_error.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbppart.h"
#include "start/error_handler.h"

namespace zev::start {

using namespace zev::literals;

const char* const kWriteFailureTitle = "Schreibfehler";

namespace {

// "auftr" of "/data/AUFTR.DBF", lower-cased.
std::string stemOf(const std::string& file) {
    std::string s = std::filesystem::path(file).stem().string();
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string whatHappened(const ErrorInfo& e) {
    if (e.subCode == rdd::kNameTakenAway)
        return "Die Arbeitskopie wurde inzwischen von anderer Seite ersetzt oder gelöscht; sie gehört nicht mehr "
               "diesem Platz.\n\nDas Eingegebene ist nicht gespeichert."_cp;
    switch (rdd::diskFaultOf(e.osCode)) {
    case rdd::DiskFault::full:
        return "Der Datenträger ist voll.\n\nDas Eingegebene ist nicht gespeichert. Bitte schaffen Sie Platz auf "
               "dem Datenträger und versuchen Sie es noch einmal."_cp;
    case rdd::DiskFault::deviceOrNetwork:
        return "Der Datenträger oder das Netzwerk meldet einen Fehler.\n\nDas Eingegebene ist nicht gespeichert. "
               "Bitte prüfen Sie den Datenträger und die Netzwerkverbindung und versuchen Sie es noch einmal."_cp;
    case rdd::DiskFault::none: break;
    }
    return "Das System lässt das Schreiben nicht zu.\n\nDas Eingegebene ist nicht gespeichert. Bitte versuchen "
           "Sie es noch einmal; bleibt der Fehler, fragen Sie Ihren Systembetreuer."_cp;
}

}  // namespace

std::string writeFailureText(const ErrorInfo& e, const std::string& what, const std::string& workCopy) {
    const std::string file = stemOf(e.fileName);
    const std::string table = file.empty() || file == stemOf(workCopy) ? std::string() : " in der Tabelle " + file;
    return "Schreibfehler bei \"" + what + "\"" + table + ":\n" + whatHappened(e);
}

bool toldWriteFailure(const RtError& e, const std::string& what, const std::string& workCopy, const std::string& table,
                      const Value& owner) {
    if (e.info().genCode != EG_WRITE && e.info().genCode != EG_CREATE) return false;
    // The log names the table and what the clerk did, as the message does: the work copy is
    // a passing file of this screen, gone once the entries are stored.
    ErrorInfo logged = e.info();
    if (stemOf(logged.fileName) == stemOf(workCopy))
        logged.fileName = std::filesystem::path(logged.fileName).replace_filename(table).string();
    logged.description += " bei \"" + what + "\"";
    writeErrorLog(logged);
    xbp::ConfirmBox(xbp::partOf(owner), writeFailureText(e.info(), what, workCopy), kWriteFailureTitle, xbp::XBPMB_OK,
                    xbp::XBPMB_WARNING);
    return true;
}

}  // namespace zev::start

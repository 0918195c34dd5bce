#include "start/all_or_nothing.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rt/error.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/xbppart.h"
#include "start/table_routines.h"
#include "start/table_thread.h"

namespace zev::start {

using namespace zev::literals;

const char* const kSaveFailedTitle = "Speichern fehlgeschlagen";
const char* const kUndoneSavesTitle = "Unterbrochene Speicherung";

bool saveAllOrNothing(const std::string& what, const std::function<void()>& save, const Value& owner) {
    std::string text;
    try {
        rdd::Transaction t(what);
        save();
        t.commit();
        return true;
    } catch (const RtError& e) {
        // The transaction has been rolled back when it was left.
        const bool waited = e.info().genCode == EG_LOCK && e.info().subCode == kSaveLockWait;
        if (rdd::saveUndecided()) text = saveUndecidedText(what, e.info().text());
        else if (waited) text = saveWaitedText(what, e.info().description);
        else text = saveFailedText(what, e.info().text());
    }
    xbp::ConfirmBox(xbp::partOf(owner), text, kSaveFailedTitle, xbp::XBPMB_OK, xbp::XBPMB_WARNING);
    return false;
}

namespace {

bool holds(const rdd::WorkArea& a, const std::vector<Value>& row) {
    if (static_cast<int>(row.size()) != a.fieldCount()) return false;
    for (int n = 1; n <= a.fieldCount(); ++n)
        if (!a.fieldGet(n).exactEquals(row[n - 1])) return false;
    return true;
}

}  // namespace

void rewriteRecords(rdd::WorkArea& a, const std::vector<std::vector<Value>>& rows) {
    const uint32_t last = a.lastRec();
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t rec = static_cast<uint32_t>(i + 1);
        if (rec <= last) {
            a.goTo(rec);
            if (a.deleted()) a.recall();
            else if (holds(a, rows[i])) continue;  // unchanged rows cost no write
        } else {
            Satzappend();
        }
        a.gather(rows[i]);
    }
    for (uint32_t rec = static_cast<uint32_t>(rows.size()) + 1; rec <= last; ++rec) {
        a.goTo(rec);
        if (!a.deleted()) a.deleteRecord();
    }
}

std::string saveOfOrder(const std::string& words, double order) {
    std::string nr = strN(order, 6, 0);
    nr.erase(0, nr.find_first_not_of(' '));
    return words + " " + nr;
}

std::string saveFailedText(const std::string& what, const std::string& reason) {
    return "Die Speicherung \"" + what + "\" konnte nicht ausgeführt werden:\n"_cp + reason +
           "\n\nEs wurde nichts geändert."_cp;
}

std::string saveWaitedText(const std::string& what, const std::string& waitedFor) {
    return "Die Speicherung \"" + what + "\" wartet auf " + waitedFor +
           " an einem anderen Platz.\n\nSie wurde zurückgenommen, es wurde nichts geändert.\n"
           "Bitte speichern Sie gleich noch einmal."_cp;
}

std::string saveUndecidedText(const std::string& what, const std::string& reason) {
    return "Die Speicherung \"" + what + "\" konnte weder ausgeführt noch zurückgenommen werden:\n"_cp + reason +
           "\n\nBis sie zurückgenommen ist, wird nichts gespeichert. Das Programm versucht es bei der nächsten"_cp +
           " Speicherung wieder; spätestens der nächste Start nimmt sie zurück."_cp;
}

std::vector<std::string> rollBackInterruptedSaves(std::vector<rdd::DamagedJournal>* damaged) {
    char cwd[PATH_MAX];
    const std::string dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    std::vector<std::string> saves;
    for (std::string& d : rdd::rollBackLeftJournals(dir, damaged))
        if (!d.empty()) saves.push_back(std::move(d));  // the engine's own index journals have none
    return saves;
}

std::vector<std::string> undoInterruptedSaves() {
    std::vector<rdd::DamagedJournal> damaged;
    std::vector<std::string> saves = rollBackInterruptedSaves(&damaged);
    if (saves.empty() && damaged.empty()) return saves;  // nothing to tell: no wait for the window thread
    onWindowThread([&] {
        if (!saves.empty()) xbp::MsgBox(undoneSavesText(saves), kUndoneSavesTitle);
        if (!damaged.empty()) xbp::MsgBox(damagedJournalsText(damaged), kUndoneSavesTitle);
    });
    return saves;
}

std::string damagedJournalsText(const std::vector<rdd::DamagedJournal>& damaged) {
    std::string text;
    for (const rdd::DamagedJournal& d : damaged) {
        if (!text.empty()) text += " ; ; ";
        text += d.description.empty() ? std::string("Das Protokoll einer unterbrochenen Speicherung")
                                      : "Das Protokoll der unterbrochenen Speicherung \"" + d.description + "\"";
        text += " ist beschädigt ; und wurde nicht angewandt. Die Tabellen dieser Speicherung ; können teils alte, "
                "teils neue Daten enthalten: bitte prüfen Sie sie. ; Das Protokoll liegt als "_cp +
                std::filesystem::path(d.keptAs).filename().string() + " im Arbeitsverzeichnis ; (" + d.problem + ").";
    }
    return text;
}

std::string undoneSavesText(const std::vector<std::string>& saves) {
    if (saves.empty()) return {};
    if (saves.size() == 1)
        return "Die Speicherung \"" + saves.front() +
               "\" wurde unterbrochen ; und rückgängig gemacht. ; Bitte erfassen Sie sie noch einmal."_cp;
    std::string text = "Diese Speicherungen wurden unterbrochen ; und rückgängig gemacht:"_cp;
    for (const std::string& s : saves) text += " ; - " + s;
    return text + " ; Bitte erfassen Sie sie noch einmal.";
}

}  // namespace zev::start

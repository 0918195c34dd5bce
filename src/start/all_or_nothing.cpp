#include "start/all_or_nothing.h"

#include <unistd.h>

#include <climits>
#include <utility>
#include <ctime>
#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/rt/error.h"
#include "platform/rdd/undone_saves.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbppart.h"
#include "start/error_handler.h"
#include "start/table_routines.h"
#include "start/table_thread.h"
#include "start/wait_notice.h"

namespace zev::start {

using namespace zev::literals;

const char* const kSaveFailedTitle = "Speichern fehlgeschlagen";
const char* const kUndoneSavesTitle = "Unterbrochene Speicherung";

namespace {
std::string running;  // the save under saveAllOrNothing

std::string saveCancelledText(const std::string& what) {
    return "Die Speicherung \"" + what + "\" wurde abgebrochen.\n\nEs wurde nichts geändert."_cp;
}
}  // namespace

const std::string& runningSave() { return running; }

bool saveAllOrNothing(const std::string& what, const std::function<void()>& save, const Value& owner) {
    std::string text;
    struct Running {
        std::string outer;
        explicit Running(const std::string& what) : outer(std::exchange(running, what)) {}
        ~Running() { running = outer; }
    } named(what);
    try {
        rdd::Transaction t(what);
        save();
        t.commit();
        return true;
    } catch (const RtError& e) {
        // The transaction has been rolled back when it was left.
        const bool waited = e.info().genCode == EG_LOCK && e.info().subCode == kSaveLockWait;
        const bool cancelled = waitGivenUp(e);
        if (rdd::saveUndecided()) text = saveUndecidedText(what, e.info().text());
        else if (waited) text = saveWaitedText(what, e.info().description);
        else if (cancelled) text = saveCancelledText(what);
        else text = saveFailedText(what, e.info().text());
    }
    // Keys typed before the message were meant for after the save, which did not happen.
    xbp::dropTypedAhead();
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

namespace {

// "am 16.12.2026 um 03:20 Uhr"
std::string whenText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    char buf[48] = {};
    if (!::localtime_r(&t, &tm) || !std::strftime(buf, sizeof buf, "am %d.%m.%Y um %H:%M Uhr", &tm)) return {};
    return buf;
}

std::string undoerText(const rdd::UndoneSave& u) {
    return "Arbeitsplatz " + u.undoneByHost + " (Prozess " + std::to_string(u.undoneByPid) + ")";
}

// Every save undone is noted in the error log as well, where it is found after the message.
void logUndoneSave(const std::string& description, const rdd::UndoneSave* elsewhere) {
    std::string text = "Die Speicherung \"" + description + "\" wurde unterbrochen und rückgängig gemacht"_cp;
    if (elsewhere) text += " (von " + undoerText(*elsewhere) + " " + whenText(elsewhere->when) + ")";
    logNotice("Start", text);
}

// Every damaged journal kept aside is noted in the error log as well, with the message's text.
void logDamagedJournal(const rdd::DamagedJournal& d) {
    logNotice("Start", damagedJournalsText({d}), std::filesystem::path(d.keptAs).filename().string());
}

}  // namespace

std::string undoneElsewhereText(const std::vector<rdd::UndoneSave>& saves) {
    if (saves.empty()) return {};
    if (saves.size() == 1) {
        const rdd::UndoneSave& u = saves.front();
        return "Die Speicherung \"" + u.description +
               "\" wurde unterbrochen ; und rückgängig gemacht. ; Bitte erfassen Sie sie noch einmal. ; ; "_cp +
               undoerText(u) + " hat sie " + whenText(u.when) + " zurückgenommen."_cp;
    }
    std::string text = "Diese Speicherungen wurden unterbrochen ; und rückgängig gemacht:"_cp;
    for (const rdd::UndoneSave& u : saves)
        text += " ; - " + u.description + " (" + undoerText(u) + ", " + whenText(u.when) + ")";
    return text + " ; Bitte erfassen Sie sie noch einmal.";
}

std::vector<std::string> undoInterruptedSaves() {
    std::vector<rdd::DamagedJournal> damaged;
    std::vector<std::string> saves = rollBackInterruptedSaves(&damaged);
    // Saves of this workstation that another one undid after it died.
    const std::vector<rdd::UndoneSave> elsewhere = rdd::takeUndoneSaves(".");
    for (const std::string& d : saves) logUndoneSave(d, nullptr);
    for (const rdd::UndoneSave& u : elsewhere) logUndoneSave(u.description, &u);
    for (const rdd::DamagedJournal& d : damaged) logDamagedJournal(d);
    if (saves.empty() && damaged.empty() && elsewhere.empty()) return saves;  // nothing to tell: no wait for the window thread
    onWindowThread([&] {
        if (!saves.empty()) xbp::MsgBox(undoneSavesText(saves), kUndoneSavesTitle);
        if (!elsewhere.empty()) xbp::MsgBox(undoneElsewhereText(elsewhere), kUndoneSavesTitle);
        if (!damaged.empty()) xbp::MsgBox(damagedJournalsText(damaged), kUndoneSavesTitle);
    });
    for (const rdd::UndoneSave& u : elsewhere) saves.push_back(u.description);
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

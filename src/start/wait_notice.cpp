#include "start/wait_notice.h"

#include <memory>
#include <optional>

#include "platform/base/cp850.h"
#include "platform/base/file_rights.h"
#include "platform/rdd/workspace.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/xbppart.h"
#include "start/table_thread.h"

namespace zev::start {

using namespace zev::literals;

const char* const kWaitTitle = "Bitte warten";

namespace {

// A wait shorter than this passes without a notice.
constexpr std::chrono::milliseconds kNoticeAfter{400};

// Runs what the notice shows on the window thread. What runs there meanwhile (other windows'
// paints and focus notes) may select another work area: the waiting code gets its own back,
// as a save that goes on after the wait writes through the area it had selected.
void shown(const std::function<void()>& fn) {
    rdd::Workspace& ws = rdd::workspace();
    const int selected = ws.currentArea();
    onWindowThread(fn);
    ws.select(selected);
}

class WaitNoticeHooks : public rdd::WaitHooks {
public:
    bool waiting(const rdd::StationWait& w, std::chrono::milliseconds waited) override {
        if (waited < kNoticeAfter || !windowThreadReachable()) return true;
        bool goOn = true;
        shown([&] {
            // The keys typed before the notice came up are for what comes after the wait, not
            // for the notice, nor for the question after the wait's bound.
            if (!later_) later_.emplace();
            if (!notice_) notice_ = std::make_unique<xbp::WaitNotice>(waitNoticeText(w, runningSave()), kWaitTitle, "~Abbrechen");
            goOn = notice_->poll();
        });
        return goOn;
    }
    bool waitAgain(const rdd::StationWait& w) override {
        if (!windowThreadReachable()) return true;
        bool again = true;
        shown([&] {
            notice_.reset();
            again = xbp::ConfirmBox(xbp::appWindow(), waitQuestionText(w), kWaitTitle, xbp::XBPMB_RETRYCANCEL,
                                    xbp::XBPMB_QUESTION) == xbp::XBPMB_RET_RETRY;
        });
        return again;
    }
    void waitOver() override {
        if (!windowThreadReachable()) return;
        onWindowThread([&] {
            notice_.reset();
            later_.reset();
        });
    }

private:
    std::optional<xbp::KeysForLater> later_;
    std::unique_ptr<xbp::WaitNotice> notice_;
};

}  // namespace

void installWaitNotice() {
    static WaitNoticeHooks hooks;
    rdd::setWaitHooks(&hooks);
}

bool waitGivenUp(const RtError& e) {
    return e.info().genCode == EG_LOCK && e.info().subCode == rdd::kWaitCancelled;
}

bool doneUnlessWaitGivenUp(const std::function<void()>& action, const xbp::XbpPtr& screen) {
    try {
        action();
        return true;
    } catch (const RtError& e) {
        if (!waitGivenUp(e) || xbp::modalTop() != screen) throw;
        return false;
    }
}

namespace {
// What a wait for a journal this account cannot read tells, its lines parted by `nl`.
std::string unreadableJournalLines(const rdd::StationWait& w, const std::string& nl) {
    return "Eine Speicherung von " + rdd::stationText(w) + " ist beendet, läuft noch"_cp + nl +
           "oder wurde unterbrochen: das lässt sich nicht feststellen, denn"_cp + nl +
           unopenedFileReason(w.what, w.err) + "." + nl +
           "Bis die Datei gelesen werden kann, wird hier nichts gespeichert."_cp;
}
}  // namespace

std::string waitNoticeText(const rdd::StationWait& w, const std::string& save) {
    const std::string cancel = " ; ; Mit Abbrechen geben Sie das Warten auf, es wird nichts geändert."_cp;
    if (w.kind == rdd::StationWait::Kind::rollback)
        return "Warte auf " + rdd::stationText(w) + ": ; eine unterbrochene Speicherung ; "
               "wird dort gerade zurückgenommen."_cp + cancel;
    if (w.kind == rdd::StationWait::Kind::file)
        return "Warte auf " + rdd::stationText(w) + ": ; die " + w.what + " ; ist dort gerade gesperrt." + cancel;
    if (w.kind == rdd::StationWait::Kind::unreadable)
        return unreadableJournalLines(w, " ; ") + " ; ; " + rightsAdvice() + cancel;
    const std::string what = w.what.empty() ? std::string("einen Satz") : w.what;
    const std::string who = save.empty() ? std::string("Die Speicherung") : "Die Speicherung \"" + save + "\"";
    return who + " wartet auf " + what + ", ; den ein anderer Platz gerade bearbeitet." + cancel;
}

std::string waitQuestionText(const rdd::StationWait& w) {
    const long seconds = static_cast<long>(rdd::stationWaitBound().count() / 1000);
    if (w.kind == rdd::StationWait::Kind::unreadable)
        return unreadableJournalLines(w, "\n") + "\n\n" + "Wiederholen: weiter warten.\nAbbrechen: nicht mehr warten; es wird nichts geändert."_cp;
    const std::string there = w.kind == rdd::StationWait::Kind::file
                                  ? "Die " + w.what + " ist dort gesperrt,\n"
                                  : "Eine unterbrochene Speicherung wird dort zurückgenommen,\n"_cp;
    return "Warte auf " + rdd::stationText(w) + ":\n" + there +
           "doch seit " + std::to_string(seconds) + " Sekunden geht es nicht weiter.\n\n" +
           "Wiederholen: weiter warten.\nAbbrechen: nicht mehr warten; es wird nichts geändert."_cp;
}

}  // namespace zev::start

#include "start/table_routines.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/base/cp850.h"
#include "platform/base/file_rights.h"
#include "platform/base/numbers.h"
#include "platform/base/settings.h"
#include "platform/macro/stdlib.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/station_waits.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"
#include "platform/rt/vars.h"
#include "platform/xbp/dialogs.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keyboard.h"
#include "start/modal_fen.h"
#include "start/table_thread.h"

namespace zev {

using namespace zev::literals;

namespace {

rdd::WorkArea& current() { return rdd::workspace().current(); }

void resetUpfehl() { vars::assign("upfehl", Value(0)); }

int upfehl() { return static_cast<int>(vars::get("upfehl").n()); }

// One attempt, then attempts with half-second pauses while time is left (0 = for ever).
template <class Attempt>
bool retryHalfSeconds(double wait, Attempt attempt) {
    if (attempt()) return true;
    bool forever = wait == 0;
    while (forever || wait > 0) {
        if (attempt()) return true;
        start::retryPause(0.5);
        wait -= 0.5;
    }
    return false;
}

// Repeats an attempt cycle, asking after each failed one; No ends the program.
template <class Cycle>
void untilGrantedOrQuit(Cycle cycle) {
    while (!cycle())
        if (!start::askToGoOn()) throw QuitProgram();
}

// After a wait that ran other windows' code (a notice's paints and focus notes): the caller's
// work area is selected again and stands on the record it stood on, whatever that code
// selected or moved meanwhile, so that what the caller locks and writes next is its own.
class StandBack {
public:
    explicit StandBack(rdd::WorkArea& a) : ws_(rdd::workspace()), number_(ws_.currentArea()), a_(a), recno_(a.recNo()) {}
    void operator()() const {
        ws_.select(number_);
        if (a_.recNo() != recno_) a_.goTo(recno_);
    }

private:
    rdd::Workspace& ws_;
    int number_;
    rdd::WorkArea& a_;
    uint32_t recno_;
};

void changeDeletionMark(bool del) {
    resetUpfehl();
    Satzsp();
    if (del)
        current().deleteRecord();
    else
        current().recall();
}

}  // namespace

namespace start {

bool askToGoOn() {
    bool yes = false;
    onWindowThread([&] {
        yes = xbp::ConfirmBox(xbp::appWindow(), "Weitermachen?", "Datensatz ist schon gesperrt", xbp::XBPMB_YESNO,
                              xbp::XBPMB_QUESTION) == xbp::XBPMB_RET_YES;
    });
    return yes;
}

void retryPause(double seconds) {
    onWindowThread([seconds] { xbp::Inkey(seconds); });
}

namespace {
double saveLockWaitSeconds = 10;

// What a save waits for, as the clerk knows it: the order of a case or invoice line, else
// the record of its table.
std::string waitedFor(rdd::WorkArea& a) {
    if (!a.eof() && a.fieldPos("AUFTRNR") > 0) {
        const double order = a.fieldGet(a.fieldPos("AUFTRNR")).n();
        std::string nr = strN(order, 6, 0);
        if (order != 0) return "Auftrag " + nr.erase(0, nr.find_first_not_of(' '));
    }
    return "Satz " + std::to_string(a.recNo()) + " der Tabelle " + lower(a.alias());
}
}  // namespace

void setSaveLockWait(double seconds) { saveLockWaitSeconds = seconds; }

// Inside a save every lock is kept until the save ends, and so may be every lock of a save on
// another desk that waits for this one: the wait has an end. It runs no events (nothing the
// clerk does meanwhile acts inside the save); at the end the save is left with an error,
// which rolls it back.
// While it waits, a notice says so and lets the clerk give the save up (rdd::WaitHooks): the
// save is then left with an error too, and nothing of it stays.
void lockInSave(const std::function<bool()>& attempt, rdd::WorkArea& a) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(saveLockWaitSeconds);
    rdd::StationWait w;
    w.kind = rdd::StationWait::Kind::record;
    struct Over {
        bool waited = false;
        ~Over() {
            if (waited) rdd::waitHooks().waitOver();
        }
    } over;
    const StandBack standBack(a);
    while (!attempt()) {
        if (!over.waited) w.what = waitedFor(a);
        over.waited = true;
        if (Clock::now() >= end) throwError(EG_LOCK, kSaveLockWait, w.what, "Satzsp", {}, a.alias());
        if (!rdd::waitHooks().waiting(w, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)))
            rdd::failWaitCancelled(w);
        standBack();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

namespace {
// The size of the message window for the longer texts about work copies, and the characters
// a line of it holds.
constexpr int kCopyBoxWidth = 480, kCopyBoxHeight = 380;
constexpr size_t kCopyBoxLine = 58;

// A text's lines (" ; ") wrapped at blanks into lines of at most `width` characters.
std::string wrapped(const std::string& text, size_t width) {
    std::string out;
    for (size_t start = 0;;) {
        const size_t end = text.find(" ; ", start);
        std::istringstream words(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        std::string line;
        for (std::string w; words >> w;) {
            if (!line.empty() && line.size() + 1 + w.size() > width) out += line + " ; ", line.clear();
            line += (line.empty() ? "" : " ") + w;
        }
        out += line;
        if (end == std::string::npos) return out;
        out += " ; ";
        start = end + 3;
    }
}

std::string copyBox(const std::string& text, const Value& owner) {
    return ModalFen(Value(wrapped(text, kCopyBoxLine)), Value("A C H T U N G !"), owner, Value(kCopyBoxWidth),
                    Value(kCopyBoxHeight));
}

// The question when a work copy is there but nothing can be told of its holder.
std::string unprobedCopyText(const std::string& file, int err) {
    return "Die Arbeitskopie " + std::filesystem::path(file).filename().string() +
           " ist vorhanden, doch ob ein anderer Platz sie bearbeitet, lässt sich nicht feststellen: "_cp +
           unopenedFileReason(file, err) + ". ; Nochmal versuchen? ; (Abbrechen mit ESC)";
}
}  // namespace

bool takeWorkCopy(const std::function<bool()>& take, const std::string& file, const std::string& busyText,
                  const Value& owner) {
    rdd::FileProbe found;
    while (!rdd::takeCopy(take, file, found)) {
        // Held by nobody that can be told: the clerk learns why, not that another desk edits it.
        const std::string answer = found.is == rdd::FileProbe::Is::unknown
                                       ? copyBox(unprobedCopyText(file, found.err), owner)
                                       : ModalFen(Value(busyText), Value("A C H T U N G !"), owner);
        if (answer == "ESC") return false;
    }
    return true;
}

bool copyStillHeld(rdd::WorkArea& copy, const std::string& busyText, const Value& owner) {
    if (copy.stillNamed()) return true;
    const std::string head = busyText.substr(0, busyText.find(" ; "));
    const std::string name = copy.used() ? std::filesystem::path(copy.table()->path()).filename().string() : std::string();
    copyBox(head + " ; Die Arbeitskopie " + name + " gehört inzwischen einem anderen Platz: ; "
                   "Ihre Änderungen wurden nicht gespeichert."_cp,
            owner);
    return false;
}

bool openAtStart(const std::string& dat) {
    vars::assign("vara", Value(true));
    resetUpfehl();
    bool exclusive = false;
    untilGrantedOrQuit([&] {
        rdd::Workspace& ws = rdd::workspace();
        exclusive = ws.use(false, dat, {}, false);
        if (exclusive || ws.use(false, dat, {}, true)) return true;
        retryPause(1.0);
        return false;
    });
    return exclusive;
}

}  // namespace start

int DBaufmachen(const std::string& dat, const std::string& ind, const std::string& schalt) {
    PrivateFrame frame;
    frame.declare("dat", Value(dat));
    frame.declare("ind", ind.empty() ? Value() : Value(ind));
    frame.declare("schalt", Value(schalt));
    bool exclusive = schalt.starts_with("E");
    vars::assign("vara", Value(exclusive));
    resetUpfehl();
    untilGrantedOrQuit([&] { return Net_use(dat, exclusive, 0.5); });
    if (!ind.empty()) {
        current().orderListClear();
        current().orderListAdd(ind);
    }
    return upfehl();
}

bool Net_use(const std::string& file, bool exUse, double wait) {
    bool forever = wait == 0;
    bool shared = exUse ? false : !settings().exclusive;
    while (forever || wait > 0) {
        if (rdd::workspace().use(false, file, {}, shared)) return true;
        start::retryPause(1.0);
        wait -= 1;
    }
    return false;
}

bool ADD_REC(double wait) {
    return retryHalfSeconds(wait, [] { return current().append(); });
}

bool REC_LOCK(double wait) {
    return retryHalfSeconds(wait, [] { return current().rlock(); });
}

int Satzappend() {
    resetUpfehl();
    if (rdd::journal::active()) start::lockInSave([] { return current().append(); }, current());
    else untilGrantedOrQuit([] { return ADD_REC(0.5); });
    return upfehl();
}

int Satzsperren() {
    resetUpfehl();
    if (rdd::journal::active()) start::lockInSave([] { return current().rlock(); }, current());
    else untilGrantedOrQuit([] { return REC_LOCK(0.5); });
    return upfehl();
}

bool Satzentsperren() {
    current().unlock();
    return true;
}

int Satzdelete() {
    changeDeletionMark(true);
    return upfehl();
}

int Satzrecall() {
    changeDeletionMark(false);
    return upfehl();
}

bool Satzsp(const Value& oDlg1) {
    rdd::WorkArea& a = current();
    const uint32_t recno = a.recNo();
    if (rdd::journal::active()) {
        start::lockInSave([&] { return a.lockRecord(recno); }, a);
        return true;
    }
    const StandBack standBack(a);
    while (!a.lockRecord(recno)) {
        ModalFen(Value(), Value(), oDlg1);
        standBack();
    }
    return true;
}

OrderNumberIndex::OrderNumberIndex(rdd::WorkArea& a) : a_(a), previous_(a.order()) {
    if (a.orderCount() > 0) a.setOrder(1);
}

OrderNumberIndex::~OrderNumberIndex() { a_.setOrder(previous_); }

bool seekOrderNumber(rdd::WorkArea& a, const Value& key, bool soft) {
    OrderNumberIndex byNumber(a);
    return a.seek(key, soft);
}

bool IsIndexUnique(int nOrder, const Value& key) {
    rdd::WorkArea& a = current();
    int oldOrder = a.order();
    uint32_t oldRec = a.recNo();
    a.setOrder(nOrder);
    bool found = a.seek(key, false);
    a.setOrder(oldOrder);
    a.goTo(oldRec);
    return !found;
}

}  // namespace zev

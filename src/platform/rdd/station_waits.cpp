#include "platform/rdd/station_waits.h"

#include <atomic>
#include <thread>

#include "platform/base/cp850.h"
#include "platform/base/file_rights.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {
WaitHooks*& installed() {
    static WaitHooks* h = nullptr;
    return h;
}
std::atomic<long long> boundMs{5000};
}  // namespace

WaitHooks& waitHooks() {
    static WaitHooks silent;
    return installed() ? *installed() : silent;
}

void setWaitHooks(WaitHooks* hooks) { installed() = hooks; }

std::chrono::milliseconds stationWaitBound() { return std::chrono::milliseconds(boundMs.load()); }

void setStationWaitBound(std::chrono::milliseconds bound) { boundMs = bound.count(); }

std::string stationText(const StationWait& w) {
    if (w.host.empty()) return "einen anderen Arbeitsplatz";
    return "Arbeitsplatz " + w.host + " (Prozess " + std::to_string(w.pid) + ")";
}

void failWaitCancelled(const StationWait& w) {
    if (w.kind == StationWait::Kind::unreadable)
        fail(EG_LOCK, kWaitCancelled,
             "Warten auf die Protokolldatei einer Speicherung von "_cp + stationText(w) + " abgebrochen: " +
                 unopenedFileReason(w.what, w.err) + "; es wurde nichts geändert"_cp,
             w.what, w.err);
    const std::string what = w.what.empty() ? std::string("eine Sperre")
                             : w.kind == StationWait::Kind::file ? "die " + w.what
                                                                 : w.what;
    const std::string on =
        w.kind == StationWait::Kind::rollback
            ? "die Rücknahme einer unterbrochenen Speicherung durch "_cp + stationText(w)
            : what + " an " + (w.host.empty() ? std::string("einem anderen Arbeitsplatz") : stationText(w));
    fail(EG_LOCK, kWaitCancelled, "Warten auf "_cp + on + " abgebrochen, es wurde nichts geändert"_cp, {});
}

void failWaitingForItsWaiter(const StationWait& w) {
    fail(EG_LOCK, kWaitCancelled,
         "Warten auf die "_cp + w.what + " an " + (w.host.empty() ? std::string("einem anderen Arbeitsplatz") : stationText(w)) +
             " aufgegeben: dort wartet eine Speicherung auf diese, es wurde nichts geändert"_cp,
         {});
}

void pauseInWait() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace zev::rdd

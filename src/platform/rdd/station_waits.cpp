#include "platform/rdd/station_waits.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/base/cp850.h"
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

bool journalStation(const std::string& journalName, std::string& host, long& pid) {
    const std::string prefix = ".zevjournal-", suffix = ".jnl";
    const size_t slash = journalName.rfind('/');
    const std::string name = slash == std::string::npos ? journalName : journalName.substr(slash + 1);
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    // The host has no '-' (its other characters are made '_'): host-pid-n.
    const std::string body = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t a = body.find('-'), b = body.rfind('-');
    if (a == std::string::npos || a == 0 || b == a) return false;
    const std::string digits = body.substr(a + 1, b - a - 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    host = body.substr(0, a);
    pid = std::strtol(digits.c_str(), nullptr, 10);
    return true;
}

std::string stationText(const StationWait& w) {
    if (w.host.empty()) return "einem anderen Arbeitsplatz";
    return "Arbeitsplatz " + w.host + " (Prozess " + std::to_string(w.pid) + ")";
}

void failWaitCancelled(const StationWait& w) {
    const std::string on = w.kind == StationWait::Kind::rollback
                               ? "die Rücknahme einer unterbrochenen Speicherung von "_cp + stationText(w)
                               : (w.what.empty() ? std::string("eine Sperre") : w.what) + " an " + stationText(w);
    fail(EG_LOCK, kWaitCancelled, "Warten auf "_cp + on + " abgebrochen, es wurde nichts geändert"_cp, {});
}

void pauseInWait() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace zev::rdd

#include "platform/rdd/station_waits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "platform/base/cp850.h"
#include "platform/rdd/lock_offsets.h"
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

std::string journalNoteName(const std::string& journalName, const std::string& prefix) {
    std::string host;
    long pid = 0;
    if (!journalStation(journalName, host, pid)) return {};
    const size_t slash = journalName.rfind('/');
    const std::string name = slash == std::string::npos ? journalName : journalName.substr(slash + 1);
    const std::string body = name.substr(std::string(".zevjournal-").size());
    return prefix + body.substr(0, body.size() - 4) + ".txt";
}

bool parseWorkstation(const std::string& line, std::string& host, long& pid) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0 || blank > 64) return false;
    const std::string digits = line.substr(blank + 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string name = line.substr(0, blank);
    if (!std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
        return false;
    host = name;
    pid = std::stol(digits);
    return true;
}

bool readNote(const std::string& path, size_t maxBytes, std::string& text, bool* held) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<size_t>(st.st_size) <= maxBytes;
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        ok = ::pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }
    if (ok && held) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = lockoff::kOpen;
        fl.l_len = 1;
        *held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    }
    ::close(fd);
    return ok;
}

std::string stationText(const StationWait& w) {
    if (w.host.empty()) return "einen anderen Arbeitsplatz";
    return "Arbeitsplatz " + w.host + " (Prozess " + std::to_string(w.pid) + ")";
}

void failWaitCancelled(const StationWait& w) {
    const std::string on =
        w.kind == StationWait::Kind::rollback
            ? "die Rücknahme einer unterbrochenen Speicherung durch "_cp + stationText(w)
            : (w.what.empty() ? std::string("eine Sperre") : w.what) + " an " +
                  (w.host.empty() ? std::string("einem anderen Arbeitsplatz") : stationText(w));
    fail(EG_LOCK, kWaitCancelled, "Warten auf "_cp + on + " abgebrochen, es wurde nichts geändert"_cp, {});
}

void pauseInWait() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace zev::rdd

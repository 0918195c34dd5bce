#include "platform/macro/limits.h"

#include "platform/base/cp850.h"
#include "platform/rt/error.h"
#include "platform/rt/value.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <string>

namespace zev::macro {

using namespace zev::literals;

namespace {
std::atomic<size_t> budgetSet{kDefaultMemoryBudget};

[[noreturn]] void stringsFull(const char* fn) {
    throwError(EG_MEM, 1235, "Speichergrenze für Zeichenketten erreicht"_cp, fn);
}
[[noreturn]] void arraysFull(const char* fn) {
    throwError(EG_MEM, 1236, "Speichergrenze für Arrays erreicht"_cp, fn);
}

// The room under a limit of the process, given what it uses of it now.
size_t roomUnder(int resource, size_t used) {
    struct rlimit r {};
    if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return std::numeric_limits<size_t>::max();
    return r.rlim_cur > used ? static_cast<size_t>(r.rlim_cur) - used : 0;
}

// The memory the system has available (bytes), when it says.
size_t availableMemory() {
    std::ifstream in("/proc/meminfo");
    for (std::string key; in >> key;) {
        size_t kb = 0;
        in >> kb;
        if (key == "MemAvailable:") return kb * 1024;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::numeric_limits<size_t>::max();
}

// Half of what the process can still get: the other half is left to what the budget does
// not count (the program, its libraries and windows, the allocator's own overhead, short
// texts) and to showing the error.
size_t processShare() {
    static const size_t share = [] {
        size_t pages[7] = {};
        std::ifstream statm("/proc/self/statm");
        for (size_t& p : pages) statm >> p;
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t room = std::min({roomUnder(RLIMIT_AS, pages[0] * page), roomUnder(RLIMIT_DATA, pages[5] * page),
                                      availableMemory()});
        return room / 2;
    }();
    return share;
}

size_t room() {
    const size_t budget = memoryBudget(), held = heldBytes();
    return held < budget ? budget - held : 0;
}
}  // namespace

size_t heldBytes() { return sharedTextBytes() + arrayBytes(); }

size_t memoryBudget() { return std::min(budgetSet.load(std::memory_order_relaxed), processShare()); }

void checkLength(size_t n, const char* fn) {
    if (n > kMaxBuiltLength) throwError(EG_STROVERFLOW, 1233, "Zeichenkette zu lang", fn);
    if (n >= kSharedTextFrom && sharedTextBytesOf(n) > room()) stringsFull(fn);
}

void checkBudgets(const char* fn) {
    if (heldBytes() <= memoryBudget()) return;
    if (sharedTextBytes() > arrayBytes()) stringsFull(fn);
    arraysFull(fn);
}

void checkArrayBudget(size_t n, const char* fn) {
    const size_t free = room(), bookkeeping = arrayBytesOf(0);
    if (free < bookkeeping || (free - bookkeeping) / sizeof(Value) < n) arraysFull(fn);
}

size_t setMemoryBudget(size_t bytes) { return budgetSet.exchange(bytes); }

void checkElements(long long n, const char* fn) {
    if (n > kMaxElements) throwError(EG_LIMIT, 1234, "Array zu groß"_cp, fn);
}

void outOfMemory(const char* fn) { throwError(EG_MEM, 1237, "Nicht genug Speicher für den Ausdruck"_cp, fn); }

}  // namespace zev::macro

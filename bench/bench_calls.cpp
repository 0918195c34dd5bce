#include "bench_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "bench_util.h"

namespace zev::bench {

struct CallFloor::Call {
    enum Kind { lock, read, write, truncate, stat, sync, other } kind;
    int fd;
    int cmd;  // fcntl's command
    struct flock fl;
    long long off, len;
    std::string bytes;        // what a write wrote
    const char* fn = nullptr;  // another call's function
    std::string file{};       // the file's name, without directory
};

namespace {

// The open lock's byte (lock_offsets.h), written out so that the program builds at commits
// without that header.
constexpr long long kOpenLockByte = 2000000002;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Capture {
    std::atomic<bool> on{false};
    std::mutex m;
    const std::vector<std::string>* files = nullptr;  // empty: every file
    std::map<int, std::string> names;  // descriptor -> its file's name, "" when it does not count
    std::map<int, long long> sizeBefore;
    std::vector<CallFloor::Call>* out = nullptr;
};
Capture& theCapture() {
    static Capture c;
    return c;
}

long long rawSize(int fd) {
    struct stat st {};
    return ::syscall(SYS_fstat, fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string baseName(const std::string& p) { return p.substr(p.rfind('/') + 1); }

bool countsName(const Capture& c, const std::string& name) {
    return c.files->empty() || std::find(c.files->begin(), c.files->end(), name) != c.files->end();
}

// Under the capture's mutex: the name of the descriptor's file when its calls count, else "".
const std::string& counted(Capture& c, int fd) {
    auto it = c.names.find(fd);
    if (it != c.names.end()) return it->second;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    std::string name = n > 0 ? baseName(std::string(path, static_cast<size_t>(n))) : std::string();
    if (!name.empty() && !countsName(c, name)) name.clear();
    if (!name.empty()) c.sizeBefore[fd] = rawSize(fd);
    return c.names[fd] = std::move(name);
}

// Notes a call on a descriptor, or (fd < 0) on the file at `path`. Leaves errno as it was.
void note(CallFloor::Call call, const char* path = nullptr) {
    Capture& c = theCapture();
    if (!c.on.load(std::memory_order_relaxed)) return;
    const int err = errno;
    {
        std::lock_guard<std::mutex> g(c.m);
        if (c.out) {
            call.file = call.fd >= 0 ? counted(c, call.fd) : path ? baseName(path) : std::string();
            if (!call.file.empty() && (call.fd >= 0 || countsName(c, call.file))) c.out->push_back(std::move(call));
        }
    }
    errno = err;
}

// Before a call that may grow a file: its size before the change is taken at the first one.
void seen(int fd) {
    Capture& c = theCapture();
    if (!c.on.load(std::memory_order_relaxed)) return;
    const int err = errno;
    {
        std::lock_guard<std::mutex> g(c.m);
        if (c.out) counted(c, fd);
    }
    errno = err;
}

void noteOther(const char* fn, int fd, const char* path = nullptr) {
    note({CallFloor::Call::other, fd, 0, {}, 0, 0, {}, fn, {}}, path);
}

// A descriptor closed: its number may name another file next.
void forget(int fd) {
    Capture& c = theCapture();
    if (!c.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> g(c.m);
    c.names.erase(fd);
    c.sizeBefore.erase(fd);
}

// The locks of a thread (LockWaits): each refused at first since when, each held since when,
// and the waits and holds that ended.
struct WaitState {
    std::vector<LockSpan> refused, held;  // `from` only
    std::vector<LockSpan> waits, holds;
};
thread_local WaitState* waitsHere = nullptr;
// Device and inode of the descriptors whose locks were noted, looked up once each (forgotten
// at close, by whichever thread closes).
struct KnownFiles {
    std::mutex m;
    std::vector<std::pair<unsigned long long, unsigned long long>> of;
};
KnownFiles& knownFiles() {
    static KnownFiles k;
    return k;
}

bool setsLock(int cmd) { return cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_SETLK || cmd == F_SETLKW; }
bool waitsInQueue(int cmd) { return cmd == F_OFD_SETLKW || cmd == F_SETLKW; }

long rawFcntl(int fd, int cmd, void* arg) { return ::syscall(SYS_fcntl, fd, cmd, arg); }

LockSpan lockOf(int fd, const struct flock& fl) {
    KnownFiles& k = knownFiles();
    std::lock_guard<std::mutex> g(k.m);
    if (fd >= static_cast<int>(k.of.size())) k.of.resize(fd + 1);
    auto& f = k.of[fd];
    if (f.first == 0 && f.second == 0) {
        struct stat st {};
        if (::syscall(SYS_fstat, fd, &st) == 0) f = {st.st_dev, st.st_ino};
    }
    return {f.first, f.second, fl.l_start, fl.l_len, 0, 0};
}

auto findLock(std::vector<LockSpan>& v, const LockSpan& l) {
    return std::find_if(v.begin(), v.end(), [&](const LockSpan& x) {
        return x.dev == l.dev && x.ino == l.ino && x.start == l.start && x.len == l.len;
    });
}

// A lock call while the thread's locks are noted. A wait in the system's queue is tried
// without waiting first (the same for a lock that is free, one call more for one that is
// not), so that the wait begins where the lock was refused, not where it was asked for. The
// clock is read after a grant or a refusal (which comes at once) and before a letting go: a
// hold is never taken shorter than it was, nor the time from a letting go to another's grant.
long lockNoted(WaitState& w, int fd, int cmd, struct flock* fl) {
    if (fl->l_start == kOpenLockByte) return rawFcntl(fd, cmd, fl);
    const LockSpan l = lockOf(fd, *fl);
    auto refusedSince = [&](long long t) {
        if (findLock(w.refused, l) == w.refused.end()) w.refused.push_back({l.dev, l.ino, l.start, l.len, t, 0});
    };
    if (fl->l_type == F_UNLCK) {
        const long long before = nowNs();
        const long r = rawFcntl(fd, cmd, fl);
        if (r != 0) return r;
        for (auto it = w.held.begin(); it != w.held.end();) {
            if (!it->sameLockAs(l)) {
                ++it;
                continue;
            }
            w.holds.push_back({it->dev, it->ino, it->start, it->len, it->from, before});
            it = w.held.erase(it);
        }
        return r;
    }
    long r = rawFcntl(fd, waitsInQueue(cmd) ? (cmd == F_SETLKW ? F_SETLK : F_OFD_SETLK) : cmd, fl);
    if (r != 0 && waitsInQueue(cmd) && (errno == EAGAIN || errno == EACCES)) {
        refusedSince(nowNs());
        r = rawFcntl(fd, cmd, fl);
    }
    const int err = errno;
    const long long now = nowNs();
    if (r != 0) {
        refusedSince(now);
    } else {
        if (auto it = findLock(w.refused, l); it != w.refused.end()) {
            w.waits.push_back({l.dev, l.ino, l.start, l.len, it->from, now});
            w.refused.erase(it);
        }
        if (findLock(w.held, l) == w.held.end()) w.held.push_back({l.dev, l.ino, l.start, l.len, now, 0});
    }
    errno = err;
    return r;
}

void forgetFile(int fd) {
    KnownFiles& k = knownFiles();
    std::lock_guard<std::mutex> g(k.m);
    if (fd >= 0 && fd < static_cast<int>(k.of.size())) k.of[fd] = {0, 0};
}

// Calls passed on to the C library's own function (found once), for the calls only counted.
template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

CallFloor::CallFloor(std::vector<std::string> files) : files_(std::move(files)) {}
CallFloor::~CallFloor() = default;

double CallFloor::capture(const std::function<void()>& change) {
    Capture& c = theCapture();
    calls_.clear();
    {
        std::lock_guard<std::mutex> g(c.m);
        c.files = &files_;
        c.names.clear();
        c.sizeBefore.clear();
        c.out = &calls_;
    }
    c.on = true;
    const auto t0 = Clock::now();
    change();
    const double took = ms(t0, Clock::now());
    c.on = false;
    std::lock_guard<std::mutex> g(c.m);
    c.out = nullptr;
    grown_.clear();
    for (const auto& [fd, size] : c.sizeBefore)
        if (size >= 0 && rawSize(fd) > size) grown_.emplace_back(fd, size);
    return took;
}

double CallFloor::replay() {
    // The grown tail is kept aside and put back afterwards: a write the capture missed would
    // otherwise come back as zeros and damage the benchmark's own tables.
    struct Tail { int fd; long long from; std::vector<char> bytes; };
    std::vector<Tail> after;
    for (const auto& [fd, size] : grown_) {
        Tail t{fd, size, std::vector<char>(static_cast<size_t>(rawSize(fd) - size))};
        [[maybe_unused]] long r = ::syscall(SYS_pread64, fd, t.bytes.data(), t.bytes.size(), size);
        after.push_back(std::move(t));
        r = ::syscall(SYS_ftruncate, fd, size);
    }
    std::vector<char> buf;
    const auto t0 = Clock::now();
    for (size_t i = 0; i < calls_.size(); ++i) {
        const Call& k = calls_[i];
        switch (k.kind) {
        case Call::lock: {
            struct flock fl = k.fl;
            rawFcntl(k.fd, k.cmd, &fl);
            break;
        }
        case Call::read:
            if (buf.size() < static_cast<size_t>(k.len)) buf.resize(static_cast<size_t>(k.len));
            ::syscall(SYS_pread64, k.fd, buf.data(), k.len, k.off);
            break;
        case Call::write: ::syscall(SYS_pwrite64, k.fd, k.bytes.data(), k.bytes.size(), k.off); break;
        case Call::truncate: ::syscall(SYS_ftruncate, k.fd, k.off); break;
        case Call::stat: rawSize(k.fd); break;
        case Call::other: break;
        case Call::sync: {
            size_t end = i + 1;
            while (end < calls_.size() && calls_[end].kind == Call::sync) ++end;
            std::vector<std::thread> threads;
            for (size_t j = i + 1; j < end; ++j) threads.emplace_back([fd = calls_[j].fd] { ::syscall(SYS_fdatasync, fd); });
            ::syscall(SYS_fdatasync, k.fd);
            for (std::thread& t : threads) t.join();
            i = end - 1;
            break;
        }
        }
    }
    const double took = ms(t0, Clock::now());
    for (const Tail& t : after) {
        [[maybe_unused]] long r = ::syscall(SYS_pwrite64, t.fd, t.bytes.data(), t.bytes.size(), t.from);
        r = ::syscall(SYS_ftruncate, t.fd, t.from + static_cast<long long>(t.bytes.size()));
    }
    return took;
}

namespace {

// "3 locks, 4 reads, 2 size looks; others: close 1, open 1" of the calls for which `take`
// holds, each divided by `per` (kinds without a call left out).
template <class Take>
std::string callText(const std::vector<CallFloor::Call>& calls, double per, Take take) {
    using Call = CallFloor::Call;
    static const char* const kNames[] = {"locks", "reads", "writes", "truncations", "size looks", "syncs"};
    std::map<std::string, size_t> others;
    size_t n[6] = {};
    for (const Call& k : calls)
        if (take(k)) {
            if (k.kind == Call::other) ++others[k.fn];
            else ++n[k.kind];
        }
    auto figure = [per](size_t count) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", count / per);
        return std::string(b);
    };
    std::string t, o;
    for (int i = 0; i < 6; ++i)
        if (n[i]) t += (t.empty() ? "" : ", ") + figure(n[i]) + " " + kNames[i];
    for (const auto& [fn, count] : others) o += (o.empty() ? "" : ", ") + fn + " " + figure(count);
    if (!o.empty()) t += (t.empty() ? "others: " : "; others: ") + o;
    return t.empty() ? "none" : t;
}

}  // namespace

std::string CallFloor::text(double per) const {
    return callText(calls_, per, [](const Call&) { return true; });
}

std::string CallFloor::byFile(double per) const {
    std::vector<std::string> files;
    for (const Call& k : calls_)
        if (std::find(files.begin(), files.end(), k.file) == files.end()) files.push_back(k.file);
    std::string t;
    for (const std::string& f : files)
        t += (t.empty() ? "" : "; ") + f + ": " + callText(calls_, per, [&f](const Call& k) { return k.file == f; });
    return t.empty() ? "none" : t;
}

double CallFloor::count(double per) const { return calls_.size() / per; }

LockWaits::LockWaits() { waitsHere = new WaitState; }
LockWaits::~LockWaits() {
    delete waitsHere;
    waitsHere = nullptr;
}

std::vector<LockSpan> LockWaits::waits() const { return waitsHere ? waitsHere->waits : std::vector<LockSpan>(); }

std::vector<LockSpan> LockWaits::holds() const {
    if (!waitsHere) return {};
    std::vector<LockSpan> h = waitsHere->holds;
    const long long now = nowNs();
    for (LockSpan l : waitsHere->held) {
        l.to = now;
        h.push_back(l);
    }
    return h;
}

long long coveredNs(std::vector<LockSpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const LockSpan& a, const LockSpan& b) { return a.from < b.from; });
    long long n = 0, end = 0;
    for (const LockSpan& s : spans) {
        const long long from = std::max(s.from, end);
        if (s.to > from) n += s.to - from;
        end = std::max(end, s.to);
    }
    return n;
}

}  // namespace zev::bench

// The system calls' functions the engine calls, in place of the C library's: the first six
// go straight to the kernel and are noted while a capture runs; the others are passed on to
// the C library and only counted.
using zev::bench::CallFloor;

extern "C" {

ssize_t pread(int fd, void* buf, size_t n, off_t off) {
    const ssize_t r = ::syscall(SYS_pread64, fd, buf, n, off);
    if (r >= 0) zev::bench::note({CallFloor::Call::read, fd, 0, {}, off, static_cast<long long>(n), {}});
    return r;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    zev::bench::seen(fd);
    const ssize_t r = ::syscall(SYS_pwrite64, fd, buf, n, off);
    if (r > 0)
        zev::bench::note({CallFloor::Call::write, fd, 0, {}, off, r,
                          std::string(static_cast<const char*>(buf), static_cast<size_t>(r))});
    return r;
}

int ftruncate(int fd, off_t n) {
    zev::bench::seen(fd);
    const int r = static_cast<int>(::syscall(SYS_ftruncate, fd, n));
    if (r == 0) zev::bench::note({CallFloor::Call::truncate, fd, 0, {}, n, 0, {}});
    return r;
}

int fstat(int fd, struct stat* st) {
    const int r = static_cast<int>(::syscall(SYS_fstat, fd, st));
    if (r == 0) zev::bench::note({CallFloor::Call::stat, fd, 0, {}, 0, 0, {}});
    return r;
}

int fdatasync(int fd) {
    const int r = static_cast<int>(::syscall(SYS_fdatasync, fd));
    if (r == 0) zev::bench::note({CallFloor::Call::sync, fd, 0, {}, 0, 0, {}});
    return r;
}

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    auto* fl = static_cast<struct flock*>(arg);
    const int r = static_cast<int>(zev::bench::setsLock(cmd) && zev::bench::waitsHere
                                       ? zev::bench::lockNoted(*zev::bench::waitsHere, fd, cmd, fl)
                                       : zev::bench::rawFcntl(fd, cmd, arg));
    if (zev::bench::setsLock(cmd) || cmd == F_OFD_GETLK || cmd == F_GETLK)
        zev::bench::note({CallFloor::Call::lock, fd, cmd, *fl, 0, 0, {}});
    return r;
}

// Only counted.
int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = va_arg(ap, mode_t);
    va_end(ap);
    static const auto f = zev::bench::real<int (*)(const char*, int, ...)>("open");
    const int r = f(path, flags, mode);
    zev::bench::noteOther("open", -1, path);
    return r;
}

int close(int fd) {
    static const auto f = zev::bench::real<int (*)(int)>("close");
    zev::bench::noteOther("close", fd);
    zev::bench::forget(fd);
    zev::bench::forgetFile(fd);
    return f(fd);
}

off_t lseek(int fd, off_t off, int whence) {
    static const auto f = zev::bench::real<off_t (*)(int, off_t, int)>("lseek");
    const off_t r = f(fd, off, whence);
    zev::bench::noteOther("lseek", fd);
    return r;
}

int stat(const char* path, struct stat* st) {
    static const auto f = zev::bench::real<int (*)(const char*, struct stat*)>("stat");
    const int r = f(path, st);
    zev::bench::noteOther("stat", -1, path);
    return r;
}

int lstat(const char* path, struct stat* st) {
    static const auto f = zev::bench::real<int (*)(const char*, struct stat*)>("lstat");
    const int r = f(path, st);
    zev::bench::noteOther("lstat", -1, path);
    return r;
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
    static const auto f = zev::bench::real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    const int r = f(dir, path, st, flags);
    if (*path) zev::bench::noteOther("fstatat", -1, path);
    else zev::bench::noteOther("fstatat", dir);
    return r;
}

int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) {
    static const auto f = zev::bench::real<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    const int r = f(dir, path, flags, mask, st);
    if (*path) zev::bench::noteOther("statx", -1, path);
    else zev::bench::noteOther("statx", dir);
    return r;
}

int fsync(int fd) {
    static const auto f = zev::bench::real<int (*)(int)>("fsync");
    const int r = f(fd);
    zev::bench::noteOther("fsync", fd);
    return r;
}

void* mmap(void* at, size_t n, int prot, int flags, int fd, off_t off) {
    static const auto f = zev::bench::real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
    void* r = f(at, n, prot, flags, fd, off);
    if (fd >= 0) zev::bench::noteOther("mmap", fd);
    return r;
}

}  // extern "C"

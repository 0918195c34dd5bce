#include "bench_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "bench_util.h"

namespace zev::bench {

struct CallFloor::Call {
    enum Kind { lock, read, write, truncate, stat, sync } kind;
    int fd;
    int cmd;  // fcntl's command
    struct flock fl;
    long long off, len;
    std::string bytes;  // what a write wrote
};

namespace {

struct Capture {
    std::atomic<bool> on{false};
    std::mutex m;
    const std::vector<std::string>* files = nullptr;
    std::map<int, bool> counts;  // descriptor -> one of the files (looked up once per capture)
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

// Under the capture's mutex: whether the descriptor is one of the files.
bool counted(Capture& c, int fd) {
    auto it = c.counts.find(fd);
    if (it != c.counts.end()) return it->second;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    bool is = false;
    if (n > 0) {
        std::string p(path, static_cast<size_t>(n));
        const std::string name = p.substr(p.rfind('/') + 1);
        is = std::find(c.files->begin(), c.files->end(), name) != c.files->end();
    }
    c.counts[fd] = is;
    if (is) c.sizeBefore[fd] = rawSize(fd);
    return is;
}

void note(CallFloor::Call call) {
    Capture& c = theCapture();
    if (!c.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> g(c.m);
    if (!c.out || !counted(c, call.fd)) return;
    c.out->push_back(std::move(call));
}

// Before a call that may grow a file: its size before the change is taken at the first one.
void seen(int fd) {
    Capture& c = theCapture();
    if (!c.on.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> g(c.m);
    if (c.out) counted(c, fd);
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
        c.counts.clear();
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
            ::syscall(SYS_fcntl, k.fd, k.cmd, &fl);
            break;
        }
        case Call::read:
            if (buf.size() < static_cast<size_t>(k.len)) buf.resize(static_cast<size_t>(k.len));
            ::syscall(SYS_pread64, k.fd, buf.data(), k.len, k.off);
            break;
        case Call::write: ::syscall(SYS_pwrite64, k.fd, k.bytes.data(), k.bytes.size(), k.off); break;
        case Call::truncate: ::syscall(SYS_ftruncate, k.fd, k.off); break;
        case Call::stat: rawSize(k.fd); break;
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

std::string CallFloor::text() const {
    size_t n[6] = {};
    for (const Call& k : calls_) ++n[k.kind];
    char t[128];
    std::snprintf(t, sizeof t, "%zu locks, %zu reads, %zu writes, %zu syncs", n[Call::lock], n[Call::read],
                  n[Call::write] + n[Call::truncate], n[Call::sync]);
    return t;
}

}  // namespace zev::bench

// The system calls' functions the engine calls, in place of the C library's: each goes
// straight to the kernel and is noted while a capture runs.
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
    const int r = static_cast<int>(::syscall(SYS_fcntl, fd, cmd, arg));
    if (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK || cmd == F_SETLK || cmd == F_SETLKW ||
        cmd == F_GETLK)
        zev::bench::note({CallFloor::Call::lock, fd, cmd, *static_cast<struct flock*>(arg), 0, 0, {}});
    return r;
}

}  // extern "C"

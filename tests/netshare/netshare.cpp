// A model of a network share for the tests of several workstations, loaded into every program
// of a test with LD_PRELOAD. No NFS or SMB share can be mounted where the tests run; what the
// engine must survive on one is what a client does differently from a local disk:
//
//   ZEV_NETSHARE=nfs   flock() has the Linux NFS client's meaning: a byte-range lock over the
//                      whole file, taken on the same descriptor (F_OFD_SETLK(W), start 0,
//                      length 0; LOCK_SH -> F_RDLCK, LOCK_EX -> F_WRLCK, LOCK_UN -> F_UNLCK),
//                      so it conflicts with every other open file description's byte-range
//                      locks (flock(2), NOTES; nfs(5), local_lock). A Linux SMB client does
//                      the same since 5.5.
//   ZEV_NETSHARE=smb   the same, and byte-range locks are mandatory, as on an SMB server: a
//                      read or write of bytes that another open file description holds a
//                      conflicting lock on fails with EACCES (pread, pwrite, read, write; the
//                      program's own second descriptor of a file counts as another).
//   ZEV_NETSHARE_ATTR_SECONDS=N
//                      stat() of a file of the share (stat, lstat, fstat, fstatat, statx and
//                      their 64 names) is answered from a cache up to N seconds old (N may be
//                      a fraction), as an NFS client's attribute cache answers (acregmin ..
//                      acregmax, 3 to 60 s by default). Each file has its own: as on NFS the
//                      client learns a file's attributes afresh when it opens that file
//                      (close-to-open: what the open learnt is what it knows from then on),
//                      when it is granted a lock on that same file (fcntl F_SETLK/F_OFD_SETLK
//                      and their waiting forms, flock: the next look asks the server), and for
//                      its own writes, truncations, renames, links and unlinks of it; a lock
//                      or an open of one file teaches nothing about another. A name that does
//                      not exist is not cached (no negative lookups).
//                      And as an NFS client's page cache, a read (read, pread and their 64
//                      names) of a file of the share ends at the size the cache knows: bytes
//                      another client appended since are not there for it (a read at or past
//                      that size reads nothing), until it learns the size afresh.
//   ZEV_NETSHARE_DIR=path
//                      the share's directory (default: the working directory of the moment);
//                      the attribute cache covers the files directly in it.
//
// With ZEV_NETSHARE set, statfs() of the share's directory or of a file in it names the file
// system as the client's (NFS_SUPER_MAGIC, or SMB2_MAGIC_NUMBER), so a program that asks
// takes the paths it takes on a real share.
//
// Not modelled: stale bytes inside the known size (reads see other processes' changes of
// bytes that were there at once; a client re-reads them where it learns the size afresh, so a
// program that reads a file's bytes only after a lock on that file sees the same either
// way), mmap reads and O_DIRECT writes past the mandatory check, the old __xstat entry points.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace {

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
#define REAL(name, type)                                   \
    static const auto real = next<type>(#name);            \
    if (!real) {                                           \
        errno = ENOSYS;                                    \
        return -1;                                         \
    }

using FcntlFn = int (*)(int, int, ...);
int realFcntl(int fd, int cmd, void* arg) {
    static const auto f = next<FcntlFn>("fcntl");
    return f(fd, cmd, arg);
}

// ---- settings ------------------------------------------------------------------------------

enum class Locks { local, nfs, smb };
struct Settings {
    Locks locks = Locks::local;
    double attrSeconds = 0;
    std::string dir;  // empty: the working directory
};
const Settings& settings() {
    static const Settings s = [] {
        Settings s;
        if (const char* m = std::getenv("ZEV_NETSHARE")) {
            if (std::strcmp(m, "nfs") == 0) s.locks = Locks::nfs;
            if (std::strcmp(m, "smb") == 0) s.locks = Locks::smb;
        }
        if (const char* n = std::getenv("ZEV_NETSHARE_ATTR_SECONDS")) s.attrSeconds = std::strtod(n, nullptr);
        if (const char* d = std::getenv("ZEV_NETSHARE_DIR")) s.dir = d;
        while (s.dir.size() > 1 && s.dir.back() == '/') s.dir.pop_back();
        return s;
    }();
    return s;
}

// ---- the share's names ---------------------------------------------------------------------

std::string cwd() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string fdPath(int fd) {
    char link[64], buf[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// `path` as seen from `dirfd`, made absolute and free of "." and ".." (no links resolved).
std::string absolute(int dirfd, const char* path) {
    std::string p = path;
    if (p.empty() || p[0] != '/') {
        const std::string base = dirfd == AT_FDCWD ? cwd() : fdPath(dirfd);
        if (base.empty()) return {};
        p = base + "/" + p;
    }
    std::string out;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        const std::string part = p.substr(i, j - i);
        if (part == "..") {
            const size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            out += "/" + part;
        }
        i = j + 1;
    }
    return out.empty() ? "/" : out;
}

// The name as the cache knows it, or empty when it is no file directly in the share.
std::string shareName(const std::string& abs) {
    if (abs.empty()) return {};
    const size_t slash = abs.rfind('/');
    const std::string parent = slash == 0 ? "/" : abs.substr(0, slash);
    const std::string dir = settings().dir.empty() ? cwd() : settings().dir;
    return parent == dir ? abs : std::string();
}
std::string shareName(int dirfd, const char* path) {
    return path ? shareName(absolute(dirfd, path)) : std::string();
}
std::string shareNameOfFd(int fd) {
    const std::string p = fdPath(fd);
    if (p.empty() || p[0] != '/' || p.ends_with(" (deleted)")) return {};
    return shareName(p);
}

// ---- the attribute cache -------------------------------------------------------------------

bool caching() { return settings().attrSeconds > 0; }

double now() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Entry {
    double at = 0;
    unsigned mask = 0;  // statx
    struct stat st {};
    struct statx sx {};
};
// Keyed by the kind of call ('S' stat, 'L' lstat, 'X'/'Y' statx following links or not) and
// the file's absolute name.
pthread_mutex_t cacheMutex = PTHREAD_MUTEX_INITIALIZER;
std::unordered_map<std::string, Entry>& cache() {
    static auto* c = new std::unordered_map<std::string, Entry>;
    return *c;
}
struct Guard {
    Guard() { pthread_mutex_lock(&cacheMutex); }
    ~Guard() { pthread_mutex_unlock(&cacheMutex); }
};
// A fork while another thread holds the cache leaves the child a usable one.
[[gnu::constructor]] void installForkHandlers() {
    pthread_atfork([] { pthread_mutex_lock(&cacheMutex); }, [] { pthread_mutex_unlock(&cacheMutex); },
                   [] { pthread_mutex_unlock(&cacheMutex); });
}

static_assert(sizeof(struct stat) == sizeof(struct stat64), "one cache entry serves both");
static_assert(sizeof(struct statfs) == sizeof(struct statfs64), "one kind serves both");

void forget(const std::string& name) {
    if (name.empty()) return;
    Guard g;
    for (char kind : {'S', 'L', 'X', 'Y'}) cache().erase(kind + name);
}
// Both keep errno: they run after the call whose errno the caller reads.
void forgetFd(int fd) {
    if (!caching()) return;
    const int err = errno;
    forget(shareNameOfFd(fd));
    errno = err;
}
void forgetPath(int dirfd, const char* path) {
    if (!caching()) return;
    const int err = errno;
    forget(shareName(dirfd, path));
    errno = err;
}

// Answers a stat of the share's file `name` from the cache, or by `call` (then cached).
template <class Buf, class Call>
int cached(char kind, const std::string& name, Buf* out, unsigned mask, Call call) {
    if (name.empty()) return call(out);
    const std::string key = kind + name;
    {
        Guard g;
        auto it = cache().find(key);
        if (it != cache().end() && now() - it->second.at < settings().attrSeconds &&
            (it->second.mask & mask) == mask) {
            const Entry& e = it->second;
            if constexpr (std::is_same_v<Buf, struct statx>) *out = e.sx;
            else std::memcpy(out, &e.st, sizeof *out);
            return 0;
        }
    }
    const int r = call(out);
    const int err = errno;
    if (r != 0) return r;  // only files that exist are cached
    Entry e;
    e.at = now();
    e.mask = mask;
    if constexpr (std::is_same_v<Buf, struct statx>) e.sx = *out;
    else std::memcpy(&e.st, out, sizeof *out);
    {
        Guard g;
        cache()[key] = e;
    }
    errno = err;
    return 0;
}

// What the client learns of a share's file at its open: its attributes now, cached.
void learnAtOpen(int fd) {
    if (!caching() || fd < 0) return;
    static const auto realFstat = next<int (*)(int, struct stat*)>("fstat");
    const int err = errno;
    const std::string name = shareNameOfFd(fd);
    if (!name.empty() && realFstat) {
        forget(name);
        struct stat st {};
        cached('S', name, &st, 0, [&](struct stat* b) { return realFstat(fd, b); });
    }
    errno = err;
}

// The size the client knows of the share's regular file open as `fd` (from the cache, or
// learnt now when the cache has nothing fresh); -1 for any other file.
off_t knownSize(int fd) {
    if (!caching()) return -1;
    static const auto realFstat = next<int (*)(int, struct stat*)>("fstat");
    const int err = errno;
    const std::string name = shareNameOfFd(fd);
    struct stat st {};
    const bool known = !name.empty() && realFstat &&
                       cached('S', name, &st, 0, [&](struct stat* b) { return realFstat(fd, b); }) == 0 &&
                       S_ISREG(st.st_mode);
    errno = err;
    return known ? st.st_size : -1;
}
// How many of n bytes at `off` a read gets before the known end of the file.
size_t readable(int fd, off_t off, size_t n) {
    const off_t size = off < 0 ? -1 : knownSize(fd);
    if (size < 0) return n;
    return off >= size ? 0 : std::min<size_t>(n, static_cast<size_t>(size - off));
}

// ---- mandatory byte-range locks ------------------------------------------------------------

// True when another open file description holds a lock on [off, off + n) that conflicts with
// reading (writing: any lock).
bool refused(int fd, off_t off, size_t n, bool writing) {
    if (settings().locks != Locks::smb || n == 0 || off < 0) return false;
    struct flock fl {};
    fl.l_type = writing ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = static_cast<off_t>(n);
    if (realFcntl(fd, F_OFD_GETLK, &fl) != 0) return false;  // no regular file
    return fl.l_type != F_UNLCK;
}
off_t position(int fd, bool appending) {
    if (settings().locks != Locks::smb) return -1;
    if (appending) {
        const int fl = realFcntl(fd, F_GETFL, nullptr);
        if (fl >= 0 && (fl & O_APPEND)) return ::lseek(fd, 0, SEEK_END);
    }
    return ::lseek(fd, 0, SEEK_CUR);
}

// ---- the file system's kind -----------------------------------------------------------------

bool inShare(const std::string& abs) {
    if (abs.empty()) return false;
    const std::string dir = settings().dir.empty() ? cwd() : settings().dir;
    return abs == dir || !shareName(abs).empty();
}
void nameShareKind(bool inTheShare, struct statfs* buf) {
    if (!inTheShare || settings().locks == Locks::local) return;
    buf->f_type = settings().locks == Locks::nfs ? 0x6969 : static_cast<long>(0xFE534D42);
}

bool setsLock(int cmd) { return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW; }

int openMode(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, int) : 0; }

}  // namespace

extern "C" {

// ---- locks ---------------------------------------------------------------------------------

int flock(int fd, int op) noexcept {
    REAL(flock, int (*)(int, int));
    if (settings().locks == Locks::local) return real(fd, op);
    struct flock fl {};
    switch (op & ~LOCK_NB) {
        case LOCK_SH: fl.l_type = F_RDLCK; break;
        case LOCK_EX: fl.l_type = F_WRLCK; break;
        case LOCK_UN: fl.l_type = F_UNLCK; break;
        default: errno = EINVAL; return -1;
    }
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    const int r = realFcntl(fd, (op & LOCK_NB) ? F_OFD_SETLK : F_OFD_SETLKW, &fl);
    if (r != 0 && errno == EACCES) errno = EWOULDBLOCK;
    if (r == 0 && fl.l_type != F_UNLCK) forgetFd(fd);
    return r;
}

static int lockCall(const char* name, int fd, int cmd, void* arg) {
    static const auto f = next<FcntlFn>("fcntl");
    static const auto f64 = next<FcntlFn>("fcntl64");
    const auto call = std::strcmp(name, "fcntl64") == 0 && f64 ? f64 : f;
    const int r = call(fd, cmd, arg);
    if (r == 0 && setsLock(cmd) && arg && static_cast<struct flock*>(arg)->l_type != F_UNLCK) forgetFd(fd);
    return r;
}

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return lockCall("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return lockCall("fcntl64", fd, cmd, arg);
}

// ---- reads and writes ----------------------------------------------------------------------

ssize_t pread(int fd, void* buf, size_t n, off_t off) {
    REAL(pread, ssize_t (*)(int, void*, size_t, off_t));
    if (refused(fd, off, n, false)) return errno = EACCES, -1;
    return real(fd, buf, readable(fd, off, n), off);
}
ssize_t pread64(int fd, void* buf, size_t n, off_t off) {
    REAL(pread64, ssize_t (*)(int, void*, size_t, off_t));
    if (refused(fd, off, n, false)) return errno = EACCES, -1;
    return real(fd, buf, readable(fd, off, n), off);
}
ssize_t read(int fd, void* buf, size_t n) {
    REAL(read, ssize_t (*)(int, void*, size_t));
    if (refused(fd, position(fd, false), n, false)) return errno = EACCES, -1;
    if (n > 0 && caching() && fd > 2) n = readable(fd, ::lseek(fd, 0, SEEK_CUR), n);
    return real(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    REAL(pwrite, ssize_t (*)(int, const void*, size_t, off_t));
    if (refused(fd, off, n, true)) return errno = EACCES, -1;
    const ssize_t r = real(fd, buf, n, off);
    forgetFd(fd);
    return r;
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) {
    REAL(pwrite64, ssize_t (*)(int, const void*, size_t, off_t));
    if (refused(fd, off, n, true)) return errno = EACCES, -1;
    const ssize_t r = real(fd, buf, n, off);
    forgetFd(fd);
    return r;
}
ssize_t write(int fd, const void* buf, size_t n) {
    REAL(write, ssize_t (*)(int, const void*, size_t));
    if (refused(fd, position(fd, true), n, true)) return errno = EACCES, -1;
    const ssize_t r = real(fd, buf, n);
    if (fd > 2) forgetFd(fd);
    return r;
}
// Copies by the kernel (std::filesystem::copy_file) are this client's own writes too.
ssize_t copy_file_range(int in, off64_t* inOff, int out, off64_t* outOff, size_t n, unsigned flags) {
    REAL(copy_file_range, ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned));
    const ssize_t r = real(in, inOff, out, outOff, n, flags);
    forgetFd(out);
    return r;
}
ssize_t sendfile(int out, int in, off_t* off, size_t n) noexcept {
    REAL(sendfile, ssize_t (*)(int, int, off_t*, size_t));
    const ssize_t r = real(out, in, off, n);
    forgetFd(out);
    return r;
}
ssize_t sendfile64(int out, int in, off64_t* off, size_t n) noexcept {
    REAL(sendfile64, ssize_t (*)(int, int, off64_t*, size_t));
    const ssize_t r = real(out, in, off, n);
    forgetFd(out);
    return r;
}
int ftruncate(int fd, off_t n) noexcept {
    REAL(ftruncate, int (*)(int, off_t));
    const int r = real(fd, n);
    forgetFd(fd);
    return r;
}
int ftruncate64(int fd, off_t n) noexcept {
    REAL(ftruncate64, int (*)(int, off_t));
    const int r = real(fd, n);
    forgetFd(fd);
    return r;
}
int truncate(const char* path, off_t n) noexcept {
    REAL(truncate, int (*)(const char*, off_t));
    const int r = real(path, n);
    forgetPath(AT_FDCWD, path);
    return r;
}

// ---- opens: close-to-open ------------------------------------------------------------------

#define OPEN_AT(name)                                                  \
    int name(int dirfd, const char* path, int flags, ...) {            \
        va_list ap;                                                    \
        va_start(ap, flags);                                           \
        const int mode = openMode(flags, ap);                          \
        va_end(ap);                                                    \
        REAL(name, int (*)(int, const char*, int, ...));               \
        const int fd = real(dirfd, path, flags, mode);                 \
        learnAtOpen(fd);                                               \
        return fd;                                                     \
    }
#define OPEN(name)                                                     \
    int name(const char* path, int flags, ...) {                       \
        va_list ap;                                                    \
        va_start(ap, flags);                                           \
        const int mode = openMode(flags, ap);                          \
        va_end(ap);                                                    \
        REAL(name, int (*)(const char*, int, ...));                    \
        const int fd = real(path, flags, mode);                        \
        learnAtOpen(fd);                                               \
        return fd;                                                     \
    }
OPEN(open)
OPEN(open64)
OPEN_AT(openat)
OPEN_AT(openat64)
int __open_2(const char* path, int flags) {
    REAL(__open_2, int (*)(const char*, int));
    const int fd = real(path, flags);
    learnAtOpen(fd);
    return fd;
}
int __open64_2(const char* path, int flags) {
    REAL(__open64_2, int (*)(const char*, int));
    const int fd = real(path, flags);
    learnAtOpen(fd);
    return fd;
}
int __openat_2(int dirfd, const char* path, int flags) {
    REAL(__openat_2, int (*)(int, const char*, int));
    const int fd = real(dirfd, path, flags);
    learnAtOpen(fd);
    return fd;
}
int creat(const char* path, mode_t mode) {
    REAL(creat, int (*)(const char*, mode_t));
    const int fd = real(path, mode);
    learnAtOpen(fd);
    return fd;
}

// ---- this client's own changes of names ----------------------------------------------------

int rename(const char* from, const char* to) noexcept {
    REAL(rename, int (*)(const char*, const char*));
    const int r = real(from, to);
    forgetPath(AT_FDCWD, from), forgetPath(AT_FDCWD, to);
    return r;
}
int renameat(int fd1, const char* from, int fd2, const char* to) noexcept {
    REAL(renameat, int (*)(int, const char*, int, const char*));
    const int r = real(fd1, from, fd2, to);
    forgetPath(fd1, from), forgetPath(fd2, to);
    return r;
}
int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) noexcept {
    REAL(renameat2, int (*)(int, const char*, int, const char*, unsigned));
    const int r = real(fd1, from, fd2, to, flags);
    forgetPath(fd1, from), forgetPath(fd2, to);
    return r;
}
int link(const char* from, const char* to) noexcept {
    REAL(link, int (*)(const char*, const char*));
    const int r = real(from, to);
    forgetPath(AT_FDCWD, from), forgetPath(AT_FDCWD, to);
    return r;
}
int linkat(int fd1, const char* from, int fd2, const char* to, int flags) noexcept {
    REAL(linkat, int (*)(int, const char*, int, const char*, int));
    const int r = real(fd1, from, fd2, to, flags);
    forgetPath(fd1, from), forgetPath(fd2, to);
    return r;
}
int unlink(const char* path) noexcept {
    REAL(unlink, int (*)(const char*));
    const int r = real(path);
    forgetPath(AT_FDCWD, path);
    return r;
}
int remove(const char* path) noexcept {
    REAL(remove, int (*)(const char*));
    const int r = real(path);
    forgetPath(AT_FDCWD, path);
    return r;
}
int unlinkat(int dirfd, const char* path, int flags) noexcept {
    REAL(unlinkat, int (*)(int, const char*, int));
    const int r = real(dirfd, path, flags);
    forgetPath(dirfd, path);
    return r;
}
int symlink(const char* target, const char* path) noexcept {
    REAL(symlink, int (*)(const char*, const char*));
    const int r = real(target, path);
    forgetPath(AT_FDCWD, path);
    return r;
}

// ---- attributes ----------------------------------------------------------------------------

#define STAT_PATH(name, kind, buf_t)                                                           \
    int name(const char* __restrict path, buf_t* __restrict buf) noexcept {                   \
        REAL(name, int (*)(const char*, buf_t*));                                              \
        if (!caching()) return real(path, buf);                                                \
        return cached(kind, shareName(AT_FDCWD, path), buf, 0, [&](buf_t* b) { return real(path, b); }); \
    }
STAT_PATH(stat, 'S', struct stat)
STAT_PATH(stat64, 'S', struct stat64)
STAT_PATH(lstat, 'L', struct stat)
STAT_PATH(lstat64, 'L', struct stat64)

#define STAT_FD(name, buf_t)                                                                   \
    int name(int fd, buf_t* buf) noexcept {                                                    \
        REAL(name, int (*)(int, buf_t*));                                                      \
        if (!caching()) return real(fd, buf);                                                  \
        return cached('S', shareNameOfFd(fd), buf, 0, [&](buf_t* b) { return real(fd, b); }); \
    }
STAT_FD(fstat, struct stat)
STAT_FD(fstat64, struct stat64)

#define STAT_AT(name, buf_t)                                                                    \
    int name(int dirfd, const char* __restrict path, buf_t* __restrict buf, int flags) noexcept { \
        REAL(name, int (*)(int, const char*, buf_t*, int));                                     \
        if (!caching()) return real(dirfd, path, buf, flags);                                   \
        const std::string n = (flags & AT_EMPTY_PATH) && path && !*path ? shareNameOfFd(dirfd)  \
                                                                         : shareName(dirfd, path); \
        return cached((flags & AT_SYMLINK_NOFOLLOW) ? 'L' : 'S', n, buf, 0,                    \
                      [&](buf_t* b) { return real(dirfd, path, b, flags); });                   \
    }
STAT_AT(fstatat, struct stat)
STAT_AT(fstatat64, struct stat64)

int statx(int dirfd, const char* __restrict path, int flags, unsigned mask, struct statx* __restrict buf) noexcept {
    REAL(statx, int (*)(int, const char*, int, unsigned, struct statx*));
    if (!caching()) return real(dirfd, path, flags, mask, buf);
    const std::string n =
        (flags & AT_EMPTY_PATH) && path && !*path ? shareNameOfFd(dirfd) : shareName(dirfd, path);
    return cached((flags & AT_SYMLINK_NOFOLLOW) ? 'Y' : 'X', n, buf, mask,
                  [&](struct statx* b) { return real(dirfd, path, flags, mask, b); });
}

// ---- the file system's kind -----------------------------------------------------------------

int statfs(const char* path, struct statfs* buf) noexcept {
    REAL(statfs, int (*)(const char*, struct statfs*));
    const int r = real(path, buf);
    if (r == 0) nameShareKind(inShare(absolute(AT_FDCWD, path)), buf);
    return r;
}
int statfs64(const char* path, struct statfs64* buf) noexcept {
    REAL(statfs64, int (*)(const char*, struct statfs64*));
    const int r = real(path, buf);
    if (r == 0) nameShareKind(inShare(absolute(AT_FDCWD, path)), reinterpret_cast<struct statfs*>(buf));
    return r;
}
int fstatfs(int fd, struct statfs* buf) noexcept {
    REAL(fstatfs, int (*)(int, struct statfs*));
    const int r = real(fd, buf);
    if (r == 0) nameShareKind(inShare(fdPath(fd)), buf);
    return r;
}
int fstatfs64(int fd, struct statfs64* buf) noexcept {
    REAL(fstatfs64, int (*)(int, struct statfs64*));
    const int r = real(fd, buf);
    if (r == 0) nameShareKind(inShare(fdPath(fd)), reinterpret_cast<struct statfs*>(buf));
    return r;
}

}  // extern "C"

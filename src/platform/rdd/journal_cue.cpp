// The cue of new journals (".zevjournals"): every workstation announces each journal it
// makes there before the journal gets its name, and the others read what was announced
// since their last look (journal_internal.h, Cue).
//
// The cue is a text file: a first line "zevjournals <16 hex digits>" that names this run of
// it, then one line "<temporary name>\t<journal name>" per journal. It starts again with a
// new first line when it has grown past kCounterLimit or is not of this form.
//
// Its content is read, never its attributes: a network client answers stat() from a cache
// (NFS: 3 to 60 s), but a byte-range lock makes it read the file afresh (NFS: the client
// writes back and drops its cached pages and attributes at every lock and unlock; SMB: a
// lease or oplock is broken before another client's write). A writer appends under the
// cue's append lock, so its line lands at the true end on the server and is there when its
// lock is released, before the journal is linked into place and before any change it covers.
#include "platform/base/cp850.h"
#include "platform/rdd/journal_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd::jrnl {

using namespace zev::literals;

namespace {

constexpr const char* kCueHead = "zevjournals ";
constexpr size_t kHeadLen = 12 + 16 + 1;  // the first line with its '\n'
// A line longer than this is no announcement.
constexpr size_t kLongestLine = 512;
// The most a cue holds: it starts again once it has grown past kCounterLimit, so it ends
// with the line that went past. A longer one is no cue (a sparse or endless file).
constexpr size_t kLongestCue = static_cast<size_t>(kCounterLimit) + kHeadLen + kLongestLine;
// How long a writer waits for another one's append (each takes microseconds).
constexpr int kAppendLockMs = 2000;

bool cueLock(int fd, short type, int64_t off) { return ofdLock(fd, type, off, 1); }

size_t readAt(int fd, uint64_t off, char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(off + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

// Everything from `off` to the end, appended to `out`, but no more than `most` bytes: false
// when the file goes on past them. A read of a regular file comes back short only at its
// end, so the usual look (a line or two since the last one) costs one read: it runs after
// every read of a shared record (rule 6 of journal.h).
bool readToEnd(int fd, uint64_t off, size_t most, std::string& out) {
    char buf[4096];
    for (;;) {
        const size_t want = std::min(sizeof buf, most + 1 - out.size());
        const ssize_t r = ::pread(fd, buf, want, static_cast<off_t>(off + out.size()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return true;
        out.append(buf, static_cast<size_t>(r));
        if (out.size() > most) {
            out.resize(most);
            return false;
        }
        if (static_cast<size_t>(r) < want) return true;
    }
}

bool validHead(const std::string& head) {
    if (head.size() != kHeadLen || !head.starts_with(kCueHead) || head.back() != '\n') return false;
    for (size_t i = 12; i + 1 < kHeadLen; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(head[i]))) return false;
    return true;
}

std::string newHead() {
    static std::mt19937_64 random(std::random_device{}() ^ nowNs());
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random() ^ nowNs()));
    return kCueHead + std::string(hex) + "\n";
}

// Local file systems, whose pages every process of the machine shares: the cue is read
// there without the look lock. Any other (NFS, SMB, FUSE, ...) is read under it.
bool localFileSystem(uint64_t type) {
    switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x794C7630:  // overlayfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
        return true;
    default:
        return false;
    }
}

// "<temporary name>\t<journal name>": bare names of the directory.
bool parseLine(std::string_view line, CueLine& out) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    out.temp = std::string(line.substr(0, tab));
    out.name = std::string(line.substr(tab + 1));
    auto bare = [](const std::string& n) {
        return !n.empty() && n.find('/') == std::string::npos && n.find('\0') == std::string::npos &&
               n.starts_with(kJournalPrefix);
    };
    return bare(out.temp) && bare(out.name) && isJournalName(out.name) && isJournalTempName(out.temp);
}

}  // namespace

Cue::~Cue() { close(); }

void Cue::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Cue::watch(const std::string& dir) {
    close();
    path_ = dir + "/" + jname::kCueName;
    last_.clear();
    off_ = 0;
    struct statfs fs {};
    lockToRead_ = ::statfs(dir.c_str(), &fs) != 0 || !localFileSystem(static_cast<uint64_t>(fs.f_type));
    struct stat st {};
    dirDevice_ = ::stat(dir.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
}

// The cue is read only as a regular file of the directory itself: a link is not followed,
// a pipe or device neither waited for nor read, a file of another file system (mounted over
// the name) not taken. Anything else under its name is a cue that cannot be read (errno
// ELOOP), as a damaged one is: the whole directory is looked at, and the next announcement
// puts a fresh cue in its place (openCue).
//
// A cue not there yet is made (empty, as an announcement finds it), so that every look from
// then on reads the file it holds open: a look that found no cue would try to open it again
// at every lock and every shared read. Where none can be made (a directory this workstation
// may not write) each look tries to open it, as it must: the first announcement makes it.
bool Cue::openFile() {
    if (fd_ >= 0) return true;
    identified_ = {};
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_CREAT, 0666);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) return false;
    // (Attributes a network client cannot give now are no reason to refuse: the reads are
    // bounded and do not wait.)
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_dev) == dirDevice_)) return true;
    close();
    errno = ELOOP;
    return false;
}

// Still the file under the cue's name? Asked once a second: a cue removed or replaced
// under its name (by hand) is read from its start then.
bool Cue::stillNamed() {
    const auto now = std::chrono::steady_clock::now();
    if (now - identified_ < std::chrono::seconds(1)) return true;
    identified_ = now;
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && st.st_nlink > 0;
}

bool Cue::read(CueNews& news, bool all) {
    news = {};
    if (fd_ >= 0 && !stillNamed()) {
        close();
        last_.clear();
        news.restart = true;  // what was announced in the file gone is not known
    }
    if (!openFile()) {
        // Nothing announced yet: the first announcement makes the cue, read from its start.
        if (errno != ENOENT) news.restart = true;
        last_.clear();
        off_ = 0;
        return !news.restart;
    }
    if (lockToRead_ && !cueLock(fd_, F_RDLCK, lockoff::kCueLook)) {
        news.restart = true;
        return false;
    }
    struct Unlock {
        int fd;
        bool locked;
        ~Unlock() {
            if (locked) cueLock(fd, F_UNLCK, lockoff::kCueLook);
        }
    } unlock{fd_, lockToRead_};
    // From the last whole line read on, that line included: when it is not there any more,
    // the cue started again (or was replaced) and is read from its start.
    bool fromStart = all || last_.empty();
    uint64_t at = 0;
    std::string bytes;
    for (;;) {
        at = fromStart ? 0 : off_ - last_.size();
        bytes.clear();
        if (!readToEnd(fd_, at, kLongestCue, bytes)) {
            // Longer than a cue can be: read from its start next time (the next announcement
            // starts it again).
            news.restart = true;
            last_.clear();
            off_ = 0;
            return false;
        }
        if (fromStart || bytes.compare(0, last_.size(), last_) == 0) break;
        news.restart = true;
        fromStart = true;
    }
    size_t pos = 0;
    if (!fromStart) {
        pos = last_.size();
    } else {
        // The first line names this run of the cue.
        const size_t nl = bytes.find('\n');
        const std::string head = bytes.substr(0, nl == std::string::npos ? bytes.size() : nl + 1);
        if (bytes.empty()) {
            last_.clear();
            off_ = 0;
            return true;
        }
        if (!validHead(head)) {
            news.restart = true;
            // Nothing of this form to read: the end is the anchor for the next read.
            last_ = bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 64));
            off_ = bytes.size();
            return true;
        }
        last_ = head;
        pos = head.size();
    }
    for (;;) {
        const size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) break;
        CueLine line;
        if (parseLine(std::string_view(bytes).substr(pos, nl - pos), line)) news.lines.push_back(std::move(line));
        else news.restart = true;
        last_ = bytes.substr(pos, nl + 1 - pos);
        pos = nl + 1;
    }
    // A line being appended is read once whole; a long run without an end is no line.
    if (bytes.size() - pos > kLongestLine) {
        news.restart = true;
        last_ = bytes.substr(bytes.size() - 64);
        pos = bytes.size();
    }
    off_ = at + pos;
    return true;
}

namespace {

// A cue this workstation's account may not write, noted for the program (setCueTroubleHook)
// until it has told the clerk; told once in the process's life.
struct CueTrouble {
    std::mutex mutex;
    CueTroubleHook hook;
    std::string path;
    int err = 0;
    bool told = false;
};
CueTrouble& cueTrouble() {
    static CueTrouble t;
    return t;
}

void noteCueTrouble(const std::string& path, int err) {
    CueTrouble& t = cueTrouble();
    std::lock_guard<std::mutex> guard(t.mutex);
    if (t.told || !t.path.empty()) return;
    t.path = path;
    t.err = err;
}

bool rightMissing(int err) { return err == EACCES || err == EPERM; }

}  // namespace

}  // namespace zev::rdd::jrnl

namespace zev::rdd {

void setCueTroubleHook(CueTroubleHook hook) {
    jrnl::CueTrouble& t = jrnl::cueTrouble();
    std::lock_guard<std::mutex> guard(t.mutex);
    t.hook = std::move(hook);
}

}  // namespace zev::rdd

namespace zev::rdd::jrnl {

void tellCueTrouble() {
    CueTrouble& t = cueTrouble();
    CueTroubleHook hook;
    std::string path;
    int err = 0;
    {
        std::lock_guard<std::mutex> guard(t.mutex);
        if (t.told || t.path.empty() || !t.hook) return;
        hook = t.hook;
        path = t.path;
        err = t.err;
    }
    // Outside the lock: the program shows a message meanwhile, while other threads save.
    const bool told = hook(path, err);
    std::lock_guard<std::mutex> guard(t.mutex);
    if (told) t.told = true;
}

// Tells every workstation to look at the journal `name` (bare name) that is being made as
// `temp`: its line appended to the cue under the cue's append lock. Called after the
// temporary file exists and is held, before it is linked to `name`.
// The cue is opened at its own name only: a link put there (to a file elsewhere, which the
// appending and emptying would change), a second name, a pipe, an empty directory or a file
// this account may not write (another account's, without the right for this one) is
// replaced by a fresh file, whose new identity tells the workstations as a change of the cue
// does. A directory that holds files is left as it is (EISDIR), and so is a file this account
// may neither write nor replace (EACCES): no cue can be written then. `refused` tells that
// the account lacked the right to write the cue.
static int openCue(const std::string& path, bool& refused) {
    refused = false;
    for (int tries = 0; tries < 3; ++tries) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
        const int err = errno;
        if (fd >= 0) {
            ::close(fd);
        } else if (err == EISDIR) {
            if (::rmdir(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
                errno = EISDIR;
                return -1;
            }
            continue;
        } else if (rightMissing(err)) {
            refused = true;
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                errno = EACCES;
                return -1;
            }
            continue;
        } else if (err != ELOOP && err != ENXIO) {
            return -1;
        }
        ::unlink(path.c_str());
    }
    errno = refused ? EACCES : ELOOP;
    return -1;
}

void announceJournal(const std::string& dir, const std::string& temp, const std::string& name) {
    const std::string path = dir + "/" + jname::kCueName;
    bool refused = false;
    const int fd = openCue(path, refused);
    if (refused) noteCueTrouble(path, EACCES);
    // A directory under the cue's name cannot be read either: every workstation takes the cue
    // for a damaged one and looks at the whole directory (Cue::read), where it finds the
    // journal without its announcement. A cue this account may neither write nor replace
    // leaves the journal without its announcement too; the clerk is told.
    if (fd < 0 && (errno == EISDIR || errno == EACCES)) return;
    if (fd < 0) failErrno(EG_CREATE, 1004, "Datei kann nicht angelegt werden", path, errno);
    struct Close {
        int fd;
        ~Close() {
            cueLock(fd, F_UNLCK, lockoff::kCueAppend);
            ::close(fd);
        }
    } closer{fd};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAppendLockMs);
    while (!cueLock(fd, F_WRLCK, lockoff::kCueAppend)) {
        if (errno != EAGAIN && errno != EACCES) failErrno(EG_LOCK, 1038, "Sperre nicht möglich"_cp, path, errno);
        if (std::chrono::steady_clock::now() >= until) fail(EG_LOCK, 1038, "Sperre nicht möglich"_cp, path);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) failErrno(EG_WRITE, 1011, "Schreibfehler", path, errno);
    char first[kHeadLen];
    const std::string head(first, readAt(fd, 0, first, sizeof first));
    std::string bytes;
    uint64_t end = static_cast<uint64_t>(st.st_size);
    if (!validHead(head) || st.st_size > kCounterLimit) {
        if (::ftruncate(fd, 0) != 0) failErrno(EG_WRITE, 1011, "Schreibfehler", path, errno);
        bytes = newHead();
        end = 0;
    }
    bytes += temp + "\t" + name + "\n";
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(end + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) failErrno(EG_WRITE, 1011, "Schreibfehler", path, w < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(w);
    }
}

}  // namespace zev::rdd::jrnl

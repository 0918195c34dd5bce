#include "platform/base/cp850.h"
#include "platform/rdd/file_handle.h"

#include "platform/base/file_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/rdd/file_journal.h"
#include "platform/rdd/file_naming.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/lock_wait.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {
bool isWorkingCopyName(std::string_view n);
bool tableExtension(std::string_view ext);

// The rollback journal as the handles ask it: through the FileJournal it installs
// (file_journal.h), as it lies above them.
namespace journal {
bool active() { return fileJournal().active(); }
bool readHeld(const FileHandle& f, uint64_t off, void* buf, size_t n, size_t& got) {
    return fileJournal().readHeld(f, off, buf, n, got);
}
uint64_t heldSize(const FileHandle& f, uint64_t diskSize) { return fileJournal().heldSize(f, diskSize); }
bool changes(const FileHandle& f) { return fileJournal().changes(f); }
void holdWrite(FileHandle& f, uint64_t off, const void* buf, size_t n) { fileJournal().holdWrite(f, off, buf, n); }
void holdTruncate(FileHandle& f, uint64_t newSize) { fileJournal().holdTruncate(f, newSize); }
void writeFailed() { fileJournal().writeFailed(); }
void refuseWhileUndecided(const std::string& path) { fileJournal().refuseWhileUndecided(path); }
int hookVerdict(const std::string& path, FileOp op) { return fileJournal().hookVerdict(path, op); }
void beforeRename(const FileHandle& fresh, const std::string& target) { fileJournal().beforeRename(fresh, target); }
bool leftJournalToCheck() { return fileJournal().leftJournalToCheck(); }
bool checkLeftJournals() { return fileJournal().checkLeftJournals(); }
bool keepLock(FileHandle& f, int64_t off, int64_t len) { return fileJournal().keepLock(f, off, len); }
bool keptByTheSave(const FileHandle& f, int64_t off, int64_t len) { return fileJournal().keptByTheSave(f, off, len); }
const FileHandle* keepsLock(const FileHandle& f, int64_t off, int64_t len) { return fileJournal().keepsLock(f, off, len); }
void handleClosing(const FileHandle& f) { fileJournal().handleClosing(f); }
void handleMoved(const FileHandle& from, FileHandle& to) { fileJournal().handleMoved(from, to); }
void makeRegistries() { fileJournal().makeRegistries(); }
}  // namespace journal
void forgetFileLockHeld(const FileHandle& f) { fileJournal().forgetFileLockHeld(f); }

// The byte-range locks (lock_offsets.h) this process holds, through any handle: a rollback
// this process runs is granted what the process holds already. Guarded:
// handles close on other threads too (closeInBackground).
//
// A range a save keeps through one handle (journal.h, keepLock) is granted to another handle
// of the process without a lock of its own (two locks of different open file descriptions
// would refuse each other). That handle borrows it: its entry names the lender and holds a
// second descriptor of the lender's open file description, so the lock stays while either
// holds it: the end of the save, the lender's unlock or its closing leave it to the borrower.
struct GrantedLock {
    const FileHandle* handle;
    uint64_t dev, ino;
    int64_t off, len;
    bool exclusive;
    const FileHandle* lender = nullptr;  // borrowed: the handle whose description holds it
    int heldFd = -1;                     // borrowed: a descriptor of that description
    bool borrowed() const { return heldFd >= 0; }
    bool overlaps(int64_t o, int64_t l) const { return off < o + l && o < off + len; }
};
std::mutex grantedMutex;
std::vector<GrantedLock>& granted() {
    static std::vector<GrantedLock> g;
    return g;
}
bool holdsExactly(const FileHandle* h, int64_t off, int64_t len, bool exclusively = false) {
    std::lock_guard<std::mutex> guard(grantedMutex);
    for (const GrantedLock& g : granted())
        if (g.handle == h && g.off == off && g.len == len && (g.exclusive || !exclusively)) return true;
    return false;
}
void noteGranted(const FileHandle* h, uint64_t dev, uint64_t ino, int64_t off, int64_t len, bool exclusive) {
    std::lock_guard<std::mutex> guard(grantedMutex);
    for (GrantedLock& g : granted())
        if (g.handle == h && g.off == off && g.len == len) {
            g.exclusive = exclusive;
            return;
        }
    granted().push_back({h, dev, ino, off, len, exclusive});
}

// Unlocks [off, off + len) on `fd` but for the ranges other handles borrow from `lender`.
// Under grantedMutex.
void unlockLent(int fd, const FileHandle* lender, int64_t off, int64_t len) {
    std::vector<std::pair<int64_t, int64_t>> lent;
    for (const GrantedLock& g : granted())
        if (g.borrowed() && g.lender == lender && g.overlaps(off, len)) lent.emplace_back(g.off, g.off + g.len);
    std::sort(lent.begin(), lent.end());
    int64_t from = off;
    for (auto [a, b] : lent) {
        if (a > from) ofdLock(fd, F_UNLCK, from, a - from);
        from = std::max(from, b);
    }
    if (from < off + len) ofdLock(fd, F_UNLCK, from, off + len - from);
}

// Gives up a borrowed entry (by position). Its lock goes unless the lender or another
// borrower of the same description still holds a part of it. Under grantedMutex.
void returnBorrowed(size_t i) {
    const GrantedLock g = granted()[i];
    granted().erase(granted().begin() + static_cast<std::ptrdiff_t>(i));
    bool stillHeld = false;
    for (const GrantedLock& o : granted())
        if (o.dev == g.dev && o.ino == g.ino && o.overlaps(g.off, g.len) &&
            ((o.borrowed() && o.lender == g.lender) || (!o.borrowed() && o.handle == g.lender)))
            stillHeld = true;
    if (!stillHeld) ofdLock(g.heldFd, F_UNLCK, g.off, g.len);
    ::close(g.heldFd);
}

// `h` unlocks [off, off + len) of its own (`fd`): what it lends stays locked.
void releaseLock(const FileHandle* h, int fd, int64_t off, int64_t len) {
    std::lock_guard<std::mutex> guard(grantedMutex);
    for (size_t i = 0; i < granted().size(); ++i)
        if (granted()[i].handle == h && granted()[i].off == off && granted()[i].len == len) {
            if (granted()[i].borrowed()) return returnBorrowed(i);
            granted().erase(granted().begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    unlockLent(fd, h, off, len);
}

// `h` (descriptor `fd`) closes: what it borrowed is returned; what it lends stays locked
// through the borrowers' descriptors, and nothing else of its own (they share its
// description).
void noteClosed(const FileHandle* h, int fd) {
    std::lock_guard<std::mutex> guard(grantedMutex);
    for (size_t i = granted().size(); i-- > 0;)
        if (granted()[i].handle == h && granted()[i].borrowed()) returnBorrowed(i);
    std::erase_if(granted(), [&](const GrantedLock& g) { return g.handle == h; });
    const bool lends = std::any_of(granted().begin(), granted().end(),
                                   [&](const GrantedLock& g) { return g.borrowed() && g.lender == h; });
    if (lends) unlockLent(fd, h, 0, std::numeric_limits<off_t>::max());
}

void noteMoved(const FileHandle* from, const FileHandle* to) {
    std::lock_guard<std::mutex> guard(grantedMutex);
    for (GrantedLock& g : granted()) {
        if (g.handle == from) g.handle = to;
        if (g.lender == from) g.lender = to;
    }
}

// `h` is granted [off, off + len), which `lender` holds for this process.
void borrow(const FileHandle* h, const FileHandle* lender, int64_t off, int64_t len, bool exclusive) {
    std::lock_guard<std::mutex> guard(grantedMutex);
    int fd = lender->fd();
    for (const GrantedLock& g : granted()) {
        if (g.handle == h && g.off == off && g.len == len) return;  // borrowed already
        // the lender borrows it itself: the same description is shared on
        if (g.handle == lender && g.borrowed() && g.off <= off && off + len <= g.off + g.len) {
            fd = g.heldFd;
            lender = g.lender;
        }
    }
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0) failErrno(EG_LOCK, 1038, "Sperre nicht möglich"_cp, h->path(), errno);
    GrantedLock g{h, h->device(), h->inode(), off, len, exclusive};
    g.lender = lender;
    g.heldFd = held;
    granted().push_back(g);
}
}  // namespace

void makeCloseRegistries() {
    granted();
    journal::makeRegistries();
}

FileHandle::~FileHandle() { close(); }

FileHandle::FileHandle(FileHandle&& o) noexcept
    : fd_(o.fd_), lockFd_(o.lockFd_), path_(std::move(o.path_)), writable_(o.writable_), temporary_(o.temporary_),
      journaled_(o.journaled_), watched_(o.watched_), unsynced_(o.unsynced_), dev_(o.dev_), ino_(o.ino_),
      tableDev_(o.tableDev_), tableIno_(o.tableIno_) {
    journal::handleMoved(o, *this);
    noteMoved(&o, this);
    o.fd_ = -1;
    o.lockFd_ = -1;
    o.temporary_ = false;
    o.journaled_ = false;
}

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        lockFd_ = o.lockFd_;
        path_ = std::move(o.path_);
        writable_ = o.writable_;
        temporary_ = o.temporary_;
        journaled_ = o.journaled_;
        watched_ = o.watched_;
        unsynced_ = o.unsynced_;
        dev_ = o.dev_;
        ino_ = o.ino_;
        tableDev_ = o.tableDev_;
        tableIno_ = o.tableIno_;
        journal::handleMoved(o, *this);
        noteMoved(&o, this);
        o.fd_ = -1;
        o.lockFd_ = -1;
        o.temporary_ = false;
        o.journaled_ = false;
    }
    return *this;
}

void FileHandle::close() { closeDescriptors(); }

int FileHandle::closeDescriptors() {
    if (fd_ >= 0) {
        journal::handleClosing(*this);
        noteClosed(this, fd_);
    }
    // Erased before the descriptor (and its share lock) goes, so no one sees it unheld.
    if (temporary_ && fd_ >= 0) ::unlink(path_.c_str());
    temporary_ = false;
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) err = errno;  // the descriptor is gone all the same
    fd_ = -1;
    return err;
}

void FileHandle::closeReporting() {
    if (fd_ < 0) return;
    const bool wrote = writable_;
    int err = wrote ? journal::hookVerdict(path_, FileOp::close) : 0;
    const int closed = closeDescriptors();
    if (!err && wrote) err = closed;
    if (err) writeError(err, "Schreibfehler");
}

void FileHandle::closeAllReporting(const std::vector<FileHandle*>& files) {
    std::exception_ptr failed;
    for (FileHandle* f : files) {
        try {
            f->closeReporting();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

void FileHandle::closeInBackground(FileHandle&& h) {
    if (!h.isOpen()) return;
    try {
        std::thread([f = std::move(h)]() mutable { f.close(); }).detach();
    } catch (const std::system_error&) {
        // no thread to be had: the handle in `h` is closed right here when the lambda goes
    }
}

FileHandle FileHandle::open(const std::string& path, bool writable) {
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) fail(EG_OPEN, 1001, "Datei nicht gefunden", path, err, "open");
        failErrno(EG_OPEN, 1001, "Datei kann nicht geöffnet werden"_cp, path, err);
    }
    FileHandle f(fd, path, writable);
    f.identify();
    return f;
}

FileHandle FileHandle::openExact(const std::string& path, bool writable, bool singleName) {
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return {};
    if (fd < 0) failErrno(EG_OPEN, 1001, "Datei kann nicht geöffnet werden"_cp, path, errno);
    FileHandle f(fd, path, writable);
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        fail(EG_OPEN, 1001, "Keine gewöhnliche Datei"_cp, path, 0, "open");
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        fail(EG_OPEN, 1001, "Datei wurde beim Öffnen ausgetauscht"_cp, path, 0, "open");
    if (singleName && opened.st_nlink != 1)
        fail(EG_OPEN, 1001, "Datei hat mehrere Namen"_cp, path, 0, "open");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.identify();
    return f;
}

// The file's identity, and whether it is journaled and watched, from its name.
void FileHandle::identify() {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) {
        dev_ = static_cast<uint64_t>(st.st_dev);
        ino_ = static_cast<uint64_t>(st.st_ino);
    }
    const std::string name = std::filesystem::path(path_).filename().string();
    journaled_ = writable_ && !isWorkingCopyName(name) && !isJournalName(name);
    watched_ = !isWorkingCopyName(name) && name.size() > 4 && tableExtension(name.substr(name.size() - 4));
}

FileHandle FileHandle::create(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) failErrno(EG_CREATE, 1004, "Datei kann nicht angelegt werden", path, errno);
    return FileHandle(fd, path, true);
}

FileHandle FileHandle::createTemp(const std::string& path) {
    std::string dir, base = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        dir = path.substr(0, slash + 1);
        base = path.substr(slash + 1);
    }
    // A file not yet held is one its maker left, to another workstation's start that meets it
    // (eraseIfNotHeld): one erased before it was held is made again.
    for (int tries = 1;; ++tries) {
        std::string tmpl = dir + "." + base + ".XXXXXX";
        int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) failErrno(EG_CREATE, 1004, "Datei kann nicht angelegt werden", path, errno);
        // mkostemp makes 0600 files; a table file gets the permissions a plain create would give.
        ::fchmod(fd, 0666 & ~currentUmask());
        if (holdAsOpen(fd) && nameLeadsTo(tmpl, fd)) {
            FileHandle f(fd, tmpl, true);
            f.temporary_ = true;
            return f;
        }
        ::close(fd);
        if (tries == 100) fail(EG_CREATE, 1004, "Datei kann nicht angelegt werden", path);
    }
}

void FileHandle::readExact(uint64_t off, void* buf, size_t n) const {
    if (readSome(off, buf, n) != n)
        fail(EG_CORRUPTION, 1012, "Datei ist kürzer als ihr Kopf angibt"_cp, path_);
}

size_t FileHandle::readSome(uint64_t off, void* buf, size_t n) const {
    size_t got = 0;
    if (journal::active() && journal::readHeld(*this, off, buf, n, got)) return got;
    return readDisk(off, buf, n);
}

size_t FileHandle::readDisk(uint64_t off, void* buf, size_t n, bool once) const {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            failErrno(EG_READ, 1010, "Lesefehler", path_, errno);
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
        if (once) break;
    }
    return done;
}

void FileHandle::writeError(int err, const char* what) {
    journal::writeFailed();
    failErrno(EG_WRITE, 1011, what, path_, err);
}

// Nothing is written at or past the locks' offsets (lock_offsets.h). `writing`: a write of
// this handle's own has begun (a commit's), which then failed as any write error does.
void FileHandle::checkSize(uint64_t end, bool writing) {
    if (end <= lockoff::kMaxFileSize) return;
    if (writing) journal::writeFailed();
    fail(EG_WRITE, 1011, "Datei würde größer als 1.000.000.000 Bytes"_cp, path_, EFBIG);
}

void FileHandle::writeAll(uint64_t off, const void* buf, size_t n) {
    checkSize(off + n, false);
    if (journaled_ && journal::active()) {
        journal::holdWrite(*this, off, buf, n);
        return;
    }
    if (journaled_) journal::refuseWhileUndecided(path_);
    writeNow(off, buf, n);
}

void FileHandle::writeNow(uint64_t off, const void* buf, size_t n) {
    checkSize(off + n, true);
    unsynced_ = true;
    if (int err = journal::hookVerdict(path_, FileOp::write)) writeError(err, "Schreibfehler");
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            writeError(errno, "Schreibfehler");
        }
        done += static_cast<size_t>(r);
    }
}

uint64_t FileHandle::diskSize() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) failErrno(EG_READ, 1010, "Lesefehler", path_, errno);
    return static_cast<uint64_t>(st.st_size);
}

uint64_t FileHandle::size() const {
    const uint64_t s = diskSize();
    return journal::active() ? journal::heldSize(*this, s) : s;
}

void FileHandle::stat(uint64_t& size, int64_t& mtimeNs) const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) failErrno(EG_READ, 1010, "Lesefehler", path_, errno);
    size = static_cast<uint64_t>(st.st_size);
    if (journal::active()) size = journal::heldSize(*this, size);
    mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void FileHandle::truncate(uint64_t n) {
    checkSize(n, false);
    if (journaled_ && journal::active()) {
        journal::holdTruncate(*this, n);
        return;
    }
    if (journaled_) journal::refuseWhileUndecided(path_);
    truncateNow(n);
}

void FileHandle::truncateNow(uint64_t n) {
    unsynced_ = true;
    if (int err = journal::hookVerdict(path_, FileOp::truncate)) writeError(err, "Schreibfehler");
    if (::ftruncate(fd_, static_cast<off_t>(n)) != 0) writeError(errno, "Schreibfehler");
}

void FileHandle::sync() {
    if (journal::active() && journal::changes(*this)) return;
    syncNow();
}

void FileHandle::syncNow() {
    if (int err = journal::hookVerdict(path_, FileOp::sync)) writeError(err, "Schreibfehler");
    if (::fdatasync(fd_) != 0) writeError(errno, "Schreibfehler");
    unsynced_ = false;
}

void FileHandle::syncAll(const std::vector<FileHandle*>& files) {
    if (files.size() == 1) {
        files.front()->syncNow();
        return;
    }
    // The verdicts of the test hook in order, on this thread; then the waits together.
    for (FileHandle* f : files)
        if (int err = journal::hookVerdict(f->path_, FileOp::sync)) f->writeError(err, "Schreibfehler");
    std::vector<int> errs(files.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 1; i < files.size(); ++i) {
        try {
            threads.emplace_back([&, i] { errs[i] = ::fdatasync(files[i]->fd_) != 0 ? errno : 0; });
        } catch (const std::system_error&) {
            errs[i] = ::fdatasync(files[i]->fd_) != 0 ? errno : 0;  // no thread to be had
        }
    }
    errs[0] = ::fdatasync(files[0]->fd_) != 0 ? errno : 0;
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < files.size(); ++i)
        if (!errs[i]) files[i]->unsynced_ = false;
    for (size_t i = 0; i < files.size(); ++i)
        if (errs[i]) files[i]->writeError(errs[i], "Schreibfehler");
}

FileHandle FileHandle::reopen() const {
    // Through /proc the very file is opened again even when its name has gone or changed.
    int fd = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) failErrno(EG_OPEN, 1001, "Datei kann nicht geöffnet werden"_cp, path_, errno);
    FileHandle f(fd, path_, true);
    f.dev_ = dev_;
    f.ino_ = ino_;
    return f;
}

FileHandle FileHandle::reopenDirect(size_t& align) const {
    struct statx sx {};
    if (::statx(fd_, "", AT_EMPTY_PATH, STATX_DIOALIGN, &sx) != 0 || !(sx.stx_mask & STATX_DIOALIGN) ||
        !sx.stx_dio_offset_align)
        return {};
    align = std::max<size_t>({4096, sx.stx_dio_offset_align, sx.stx_dio_mem_align});
    int fd = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) return {};
    FileHandle f(fd, path_, true);
    f.dev_ = dev_;
    f.ino_ = ino_;
    return f;
}

void FileHandle::startWriteback(uint64_t off, uint64_t len) {
    ::sync_file_range(fd_, static_cast<off_t>(off), static_cast<off_t>(len), SYNC_FILE_RANGE_WRITE);
}

void FileHandle::renameTo(const std::string& newPath) {
    if (journal::active()) journal::beforeRename(*this, newPath);
    if (::rename(path_.c_str(), newPath.c_str()) != 0)
        failErrno(EG_WRITE, 1011, "Datei kann nicht ersetzt werden", newPath, errno);
    path_ = newPath;
    temporary_ = false;
}

bool FileHandle::linkTo(const std::string& newPath) {
    const int err = nameWithoutReplacing(path_, newPath);
    if (err == EEXIST) return false;
    if (err != 0) failErrno(EG_CREATE, 1004, "Datei kann nicht angelegt werden", newPath, err);
    path_ = newPath;
    temporary_ = false;
    return true;
}

bool FileHandle::linkAsExclusiveOpen(const std::string& newPath) {
    if (!linkTo(newPath)) return false;
    identify();
    noteGranted(this, dev_, ino_, lockoff::kOpen, 1, true);
    return true;
}

bool FileHandle::tryLock(int64_t off, int64_t len, bool exclusive) {
    return lockWithin(off, len, exclusive, std::chrono::milliseconds(0));
}

bool FileHandle::lockWithin(int64_t off, int64_t len, bool exclusive, std::chrono::milliseconds within) {
    // Kept by this process's transaction through another handle: this process may go on,
    // and this handle holds it from now on through that one's description.
    if (journaled_)
        if (const FileHandle* keeper = journal::keepsLock(*this, off, len)) {
            borrow(this, keeper, off, len, exclusive && writable_);
            return true;
        }
    const bool excl = exclusive && writable_;
    // Held exclusively already (a change under way): a read takes nothing from it.
    if (!excl && holdsExactly(this, off, len, true)) return true;
    // Held already (a second lock of the same range): nothing new to look at.
    const bool again = watched_ && holdsExactly(this, off, len);
    for (;;) {
        if (!ofdLockWithin(fd_, excl ? F_WRLCK : F_RDLCK, off, len, within)) {
            if (errno != EAGAIN && errno != EACCES)
                failErrno(EG_LOCK, 1038, "Sperre nicht möglich"_cp, path_, errno);
            return false;
        }
        noteGranted(this, dev_, ino_, off, len, excl);
        // Looked at under the lock: a workstation that died before it was granted may have
        // left a journal that names this file.
        if (again || !watched_ || !journal::leftJournalToCheck()) return true;
        // Rolled back first, without this lock (the rollback takes the locks it needs).
        releaseLock(this, fd_, off, len);
        if (!journal::checkLeftJournals()) return false;
    }
}

bool FileHandle::lock(int64_t off, int64_t len, bool exclusive, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // In rounds that grow: where a network client polls a waiting lock itself, seldom, each
    // round is one more attempt.
    for (auto round = std::chrono::milliseconds(1);; round = std::min(round * 2, std::chrono::milliseconds(50))) {
        const auto roundEnd = std::min(until, Clock::now() + round);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(roundEnd - Clock::now());
        if (lockWithin(off, len, exclusive, std::max(left, std::chrono::milliseconds(0)))) return true;
        if (Clock::now() >= until) return false;
        // Refused before the round's end (a left journal it names could not be rolled back
        // now): asked again once it is over.
        if (Clock::now() < roundEnd) std::this_thread::sleep_until(roundEnd);
    }
}

void FileHandle::unlock(int64_t off, int64_t len) {
    if (journaled_ && journal::active() && journal::keepLock(*this, off, len)) return;
    releaseLock(this, fd_, off, len);
    // A file's own lock let go inside a save is no longer the save's to name.
    if (off == lockoff::kBase && len == 1 && !journal::keptByTheSave(*this, off, len)) forgetFileLockHeld(*this);
}

bool FileHandle::othersWaitTheirTurn() const { return lockHeldElsewhere(fd_, lockoff::kTurn, 1); }

bool FileHandle::waitTurn(bool waiting) { return ofdLock(fd_, waiting ? F_RDLCK : F_UNLCK, lockoff::kTurn, 1); }

bool FileHandle::waitTurnAfterOthers(std::chrono::milliseconds within) {
    // Granted exclusively once every other waiter has let its turn go, then held as theirs are.
    if (ofdLockWithin(fd_, F_WRLCK, lockoff::kTurn, 1, within)) return ofdLock(fd_, F_RDLCK, lockoff::kTurn, 1);
    // A turn that cannot be taken at all (the system takes no locks of this file) is no wait.
    if (errno != EAGAIN && errno != EACCES) failErrno(EG_LOCK, 1038, "Sperre nicht möglich"_cp, path_, errno);
    return false;
}

// The open lock of a read-only handle's exclusive open is taken through a writable
// description of the same file (a read-only one cannot take a write lock); a file this
// process may not write is opened exclusively with the shared open lock only.
int FileHandle::openLockFd(bool exclusive) {
    if (!exclusive || writable_) return fd_;
    if (lockFd_ < 0) lockFd_ = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDWR | O_CLOEXEC);
    return lockFd_;
}

bool FileHandle::tryShareLock(bool exclusive) {
    int fd = openLockFd(exclusive);
    if (fd < 0) {
        fd = fd_;
        exclusive = false;
    }
    for (;;) {
        if (!ofdLock(fd, exclusive ? F_WRLCK : F_RDLCK, lockoff::kOpen, 1)) {
            if (errno == EAGAIN || errno == EACCES) return false;
            failErrno(EG_OPEN, 1001, "Sperre nicht möglich"_cp, path_, errno);
        }
        noteGranted(this, dev_, ino_, lockoff::kOpen, 1, exclusive);
        // An open is a read as well: a left journal that names the file is rolled back first.
        if (!watched_ || !journal::leftJournalToCheck()) return true;
        releaseLock(this, fd, lockoff::kOpen, 1);
        if (!journal::checkLeftJournals()) return false;
    }
}

void FileHandle::refreshView() const {
    bool held = false, exclusive = false;
    {
        std::lock_guard<std::mutex> guard(grantedMutex);
        for (const GrantedLock& g : granted())
            if (g.handle == this && g.off == lockoff::kOpen && g.len == 1) held = true, exclusive = g.exclusive;
    }
    if (held) {
        const int fd = exclusive && lockFd_ >= 0 ? lockFd_ : fd_;
        ofdLock(fd, exclusive ? F_WRLCK : F_RDLCK, lockoff::kOpen, 1);
    } else if (ofdLock(fd_, F_RDLCK, lockoff::kOpen, 1)) {
        ofdLock(fd_, F_UNLCK, lockoff::kOpen, 1);
    }
}

bool FileHandle::processHolds(uint64_t dev, uint64_t ino, int64_t off, int64_t len) {
    std::lock_guard<std::mutex> guard(grantedMutex);
    for (const GrantedLock& g : granted())
        if (g.exclusive && g.dev == dev && g.ino == ino &&
            g.off <= off && off + len <= g.off + g.len)
            return true;
    return false;
}

namespace {
struct PendingDirectories {
    int batches = 0;
    std::set<std::string> dirs;
};
PendingDirectories& pending() {
    thread_local PendingDirectories p;
    return p;
}

int& directorySyncFault() {
    static int err = 0;
    return err;
}

void syncDirectory(const std::string& dir) {
    if (int err = journal::hookVerdict(dir, FileOp::syncDirectory))
        failErrno(EG_WRITE, 1011, "Verzeichnis kann nicht auf den Datenträger geschrieben werden"_cp, dir, err);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0) err = errno;
        ::close(fd);
    }
    if (directorySyncFault()) err = directorySyncFault();
    if (err && err != EINVAL)
        failErrno(EG_WRITE, 1011, "Verzeichnis kann nicht auf den Datenträger geschrieben werden"_cp, dir, err);
}
}  // namespace

void setDirectorySyncFault(int err) { directorySyncFault() = err; }

void syncDirectoryNow(const std::string& path) {
    auto slash = path.rfind('/');
    syncDirectory(slash == std::string::npos ? "." : path.substr(0, slash + 1));
}

void syncDirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (pending().batches > 0) {
        pending().dirs.insert(dir);
        return;
    }
    syncDirectory(dir);
}

DirectorySyncBatch::DirectorySyncBatch() { ++pending().batches; }

void DirectorySyncBatch::finish() {
    if (finished_) return;
    finished_ = true;
    PendingDirectories& p = pending();
    if (--p.batches > 0) return;
    std::set<std::string> dirs = std::move(p.dirs);
    p.dirs.clear();
    for (const std::string& dir : dirs) syncDirectory(dir);
}

DirectorySyncBatch::~DirectorySyncBatch() {
    try {
        finish();
    } catch (const RtError&) {
        // left by an error, which is what gets reported
    }
}

namespace {
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool tableExtension(std::string_view ext) {
    std::string e(ext);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ".dbf" || e == ".dbt" || e == ".ntx";
}

// ".<name>.<ext>.XXXXXX" (createTemp) or ".<name>-<pid>-<n>.<ext>" (a copy being built).
bool isWorkingCopyName(std::string_view n) {
    if (n.size() < 6 || n[0] != '.') return false;
    if (n.size() > 12 && n[n.size() - 7] == '.' &&
        std::all_of(n.end() - 6, n.end(), isAlnum) && tableExtension(n.substr(n.size() - 11, 4)))
        return n.size() > 12;
    if (!tableExtension(n.substr(n.size() - 4))) return false;
    std::string_view stem = n.substr(1, n.size() - 5);
    size_t b = stem.rfind('-');
    if (b == std::string_view::npos || b == 0) return false;
    size_t a = stem.rfind('-', b - 1);
    return a != std::string_view::npos && a > 0 && isDigits(stem.substr(a + 1, b - a - 1)) &&
           isDigits(stem.substr(b + 1));
}
}  // namespace

int removeLeftoverCopies(const std::string& dir) {
    namespace fs = std::filesystem;
    int erased = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
        const std::string name = e.path().filename().string();
        if (!isWorkingCopyName(name) || !isPlainFileOrTold(e.path().string())) continue;
        if (eraseIfNotHeld(e.path().string())) ++erased;
    }
    return erased;
}

}  // namespace zev::rdd

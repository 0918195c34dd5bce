#include "platform/base/cp850.h"
#include "platform/rdd/journal.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal_format.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;
using namespace jformat;

namespace {

constexpr int kRollbackLockMs = 10000;
constexpr size_t kCopyChunk = 256 * 1024;

FileOpHook& hook() {
    static FileOpHook h;
    return h;
}

// Byte ranges [a, b) as a map from start to end, merged.
class Ranges {
public:
    // Parts of [a, b) not yet in the set.
    std::vector<std::pair<uint64_t, uint64_t>> missing(uint64_t a, uint64_t b) const {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        auto it = r_.upper_bound(a);
        if (it != r_.begin()) --it;
        for (; it != r_.end() && it->first < b && a < b; ++it) {
            if (it->second <= a) continue;
            if (it->first > a) out.emplace_back(a, it->first);
            a = std::max(a, it->second);
        }
        if (a < b) out.emplace_back(a, b);
        return out;
    }
    const std::map<uint64_t, uint64_t>& all() const { return r_; }
    void add(uint64_t a, uint64_t b) {
        if (a >= b) return;
        auto it = r_.upper_bound(a);
        if (it != r_.begin() && std::prev(it)->second >= a) --it;
        while (it != r_.end() && it->first <= b) {
            a = std::min(a, it->first);
            b = std::max(b, it->second);
            it = r_.erase(it);
        }
        r_.emplace(a, b);
    }

private:
    std::map<uint64_t, uint64_t> r_;
};

// A file's changes that a transaction holds in memory until it commits: written ranges
// (disjoint, touching ones joined) over the file's bytes, and a truncation.
class Held {
public:
    bool empty() const { return ext_.empty() && !cut_ && end_ == 0; }
    size_t bytes() const { return bytes_; }
    // The file's size as the transaction sees it, given its size on disk.
    uint64_t size(uint64_t disk) const { return cut_ ? end_ : std::max(disk, end_); }
    bool cut() const { return cut_; }
    uint64_t cutAt() const { return cutAt_; }
    // Only writes, no truncation: the file's size is its size on disk or the end of the
    // last range, whichever is larger.
    bool writesOnly() const {
        return !cut_ && !ext_.empty() && std::prev(ext_.end())->first + std::prev(ext_.end())->second.size() == end_;
    }
    const std::map<uint64_t, std::string>& extents() const { return ext_; }

    void write(uint64_t off, const char* p, size_t n) {
        if (n == 0) return;
        const uint64_t end = off + n;
        end_ = std::max(end_, end);
        // The first range that overlaps or touches [off, end).
        auto it = ext_.upper_bound(off);
        if (it != ext_.begin() && std::prev(it)->first + std::prev(it)->second.size() >= off) --it;
        if (it == ext_.end() || it->first > end) {
            ext_.emplace(off, std::string(p, n));
            bytes_ += n;
            return;
        }
        auto next = std::next(it);
        if (it->first <= off && (next == ext_.end() || next->first > end)) {
            // Within or at the end of one range (an overwrite, an append): no other joins.
            std::string& s = it->second;
            const size_t at = static_cast<size_t>(off - it->first);
            if (at + n > s.size()) {
                bytes_ += at + n - s.size();
                s.resize(at + n);
            }
            std::memcpy(s.data() + at, p, n);
            return;
        }
        const uint64_t start = std::min(it->first, off);
        uint64_t last = end;
        auto stop = it;
        while (stop != ext_.end() && stop->first <= end) {
            last = std::max(last, stop->first + stop->second.size());
            ++stop;
        }
        std::string joined(static_cast<size_t>(last - start), '\0');
        for (auto e = it; e != stop; ++e) {
            std::memcpy(joined.data() + (e->first - start), e->second.data(), e->second.size());
            bytes_ -= e->second.size();
        }
        std::memcpy(joined.data() + (off - start), p, n);
        bytes_ += joined.size();
        ext_.erase(it, stop);
        ext_.emplace(start, std::move(joined));
    }

    void truncate(uint64_t n, uint64_t disk) {
        if (n >= size(disk)) {
            end_ = std::max(end_, n);  // grows: the new bytes read as zeros
            return;
        }
        auto it = ext_.lower_bound(n);
        if (it != ext_.begin()) {
            std::string& before = std::prev(it)->second;
            const uint64_t start = std::prev(it)->first;
            if (start + before.size() > n) {
                bytes_ -= before.size() - static_cast<size_t>(n - start);
                before.resize(static_cast<size_t>(n - start));
            }
        }
        while (it != ext_.end()) {
            bytes_ -= it->second.size();
            it = ext_.erase(it);
        }
        cutAt_ = cut_ ? std::min(cutAt_, n) : n;
        cut_ = true;
        end_ = n;
    }

    // Reads as the transaction sees the file: its bytes on disk (those before a truncation),
    // zeros in gaps, the held ranges over them.
    size_t read(const FileHandle& f, uint64_t off, char* buf, size_t n) const {
        const uint64_t len = size(f.diskSize());
        if (off >= len) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, len - off));
        size_t fromDisk = n;
        if (cut_) fromDisk = off >= cutAt_ ? 0 : static_cast<size_t>(std::min<uint64_t>(n, cutAt_ - off));
        const size_t got = fromDisk ? f.readDisk(off, buf, fromDisk) : 0;
        std::memset(buf + got, 0, n - got);
        auto it = ext_.upper_bound(off);
        if (it != ext_.begin()) --it;
        for (; it != ext_.end() && it->first < off + n; ++it) {
            const uint64_t a = std::max(off, it->first);
            const uint64_t b = std::min(off + n, it->first + it->second.size());
            if (a < b) std::memcpy(buf + (a - off), it->second.data() + (a - it->first), b - a);
        }
        return n;
    }

    void clear() { *this = Held(); }

private:
    std::map<uint64_t, std::string> ext_;
    size_t bytes_ = 0;
    bool cut_ = false;
    uint64_t cutAt_ = 0;  // disk bytes from here on are gone
    uint64_t end_ = 0;    // cut: the size; else the end of the furthest write
};

struct TouchedFile {
    std::string path;  // as the engine opened it
    std::string name;  // relative to the journal's directory (fileName(): made at the first need)
    uint64_t origSize = 0;
    // origSize taken: at the first touch, or by a journal kept in memory (which may become
    // durable) when its changes are written out and change the file's size (writes inside
    // the file need none, and cost no look at its size).
    bool sized = false;
    Ranges covered;    // before-images in the journal
    FileHandle own;    // a save's own handle: the engine's may close before the commit
    FileHandle* via = nullptr;  // else the engine's (a journal inside one engine call)
    Held held;
    bool written = false;  // changes reached the file: synced at commit
    FileHandle& out() { return via ? *via : own; }
};

// Held changes beyond this size are written out before the commit (after their journal).
constexpr size_t kHeldLimit = 64u << 20;
// Names in the working directory: journals, their temporary files while they are made,
// and the file whose change tells the other workstations to look at the journals.
constexpr const char* kJournalPrefix = ".zevjournal-";
constexpr const char* kTempMark = ".new";
constexpr const char* kCounterName = ".zevjournals";
constexpr off_t kCounterLimit = 64 * 1024;
// A table's fixed header: version, date of the last change, record count, lengths.
constexpr uint64_t kTableHeadBytes = 12;

// A file's size at its first touch or a before-image, as a journal that is not durable
// keeps it: in memory as it is, named and put into the journal's format only when the
// journal becomes durable or puts the files back.
struct KeptEntry {
    TouchedFile* file;
    uint8_t kind;
    uint64_t off;
    std::string bytes;
};

struct Journal {
    std::string dir;  // absolute (directory(): the working directory at the first need)
    std::string description;
    bool implicit = false;
    // Written to disk and synced before the changes (a save, a shared index's page split);
    // else kept in memory only, to put the files back when a write fails (one field write).
    bool durable = true;
    // A journal that is not durable: the entries of the changes written out, and those
    // queued for the changes still held. Its entries naming no file (renames) stay in pending.
    std::vector<KeptEntry> kept, waiting;
    int depth = 1;
    bool failed = false;
    std::string path;  // the journal file, once made
    FileHandle file;
    uint64_t end = 0;
    uint64_t nonce = 0;
    std::string pending;  // entries not yet written
    bool blanked = false;  // the commit blanked the head
    std::vector<std::string> backups;  // the old files of those a rename replaced
    size_t heldBytes = 0;
    std::map<std::pair<uint64_t, uint64_t>, TouchedFile> files;
    // Its rollback: what it puts back (read at the first try) and the journal file it removes.
    std::shared_ptr<Parsed> undo;
    // A change of a shared table outside a save: kept in memory while it changes one file in
    // place, journaled on disk when it reaches several files or changes a file's size.
    bool wholeOnPowerCut = false;
    std::string undoPath;
};

Journal*& current() {
    static Journal* j = nullptr;
    return j;
}

// Locks kept until the transaction ends (journal.h, keepLock). They outlive the Journal
// object by the span of its rollback, whose own writes must be granted them.
struct KeptLock {
    FileHandle* handle;
    uint64_t dev, ino;
    int64_t off, len;
};
std::vector<KeptLock>& keptLocks() {
    static std::vector<KeptLock> k;
    return k;
}
// Handles close on other threads too (FileHandle::closeInBackground): every look at the
// list is guarded. anyKept spares the guard when nothing is kept.
std::mutex keptMutex;
std::atomic<bool> anyKept{false};

void releaseKeptLocks() {
    std::vector<KeptLock> kept;
    {
        std::lock_guard<std::mutex> guard(keptMutex);
        kept = std::move(keptLocks());
        keptLocks().clear();
        anyKept = false;
    }
    for (const KeptLock& k : kept)
        if (k.handle->isOpen()) k.handle->unlock(k.off, k.len);
}

std::string hostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "host";
    std::string h(buf);
    for (char& c : h)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return h.empty() ? "host" : h;
}

std::string workstation() { return hostName() + " " + std::to_string(::getpid()); }

uint64_t nowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

std::string nameInDir(const std::string& dir, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec).lexically_normal();
    fs::path rel = abs.lexically_relative(dir);
    if (rel.empty() || *rel.begin() == "..") return abs.string();
    return rel.string();
}

// ".dbf" of "x/Best.DBF".
std::string lowerExtension(const std::string& name) {
    std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string pathInDir(const std::string& dir, const std::string& name) {
    return !name.empty() && name[0] == '/' ? name : dir + "/" + name;
}

// The journal's directory: the working directory (where table names are resolved) when it
// is first needed. A field write that is never undone and never made durable needs none.
const std::string& directory(Journal& j) {
    if (j.dir.empty()) {
        std::error_code ec;
        j.dir = std::filesystem::current_path(ec).lexically_normal().string();
        if (ec) j.dir = ".";
    }
    return j.dir;
}

const std::string& fileName(Journal& j, TouchedFile& t) {
    if (t.name.empty()) t.name = nameInDir(directory(j), t.path);
    return t.name;
}

// ---- writing the journal -------------------------------------------------------------------

void queueEntry(Journal& j, uint8_t kind, const std::string& name, uint64_t off, const std::string& bytes) {
    j.pending += encodeEntry(j.nonce, kind, name, off, bytes);
}

// Makes the journal under a temporary name, locked before anything is written into it
// (linkIntoPlace gives it its name), and answers its header.
std::string makeJournalFile(Journal& j) {
    j.file = FileHandle::createTemp(directory(j) + "/" + std::string(kJournalPrefix).substr(1) + hostName() + "-" +
                                    std::to_string(::getpid()) + kTempMark);
    j.file.setJournaled(false);
    j.file.setWatched(false);
    // Held while the journal exists: another workstation's start leaves it alone.
    if (!j.file.tryLock(lockoff::kBase, 1, true))
        fail(EG_LOCK, 1038, "Sperre nicht möglich"_cp, j.file.path());
    return encodeHeader(j.nonce, nowNs(), j.description, workstation());
}

// Tells every workstation to look at the directory's journals (checkLeftJournals): the
// counter file grows (or starts again from nothing) at every new journal.
void announceJournal(const std::string& dir) {
    const std::string path = dir + "/" + kCounterName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) failErrno(EG_CREATE, 1004, "Datei kann nicht angelegt werden", path, errno);
    const uint64_t mark = nowNs();
    const bool ok = ::write(fd, &mark, sizeof mark) == static_cast<ssize_t>(sizeof mark);
    const int err = errno;
    struct stat st {};
    if (ok && ::fstat(fd, &st) == 0 && st.st_size > kCounterLimit) [[maybe_unused]] int r = ::ftruncate(fd, 0);
    ::close(fd);
    if (!ok) failErrno(EG_WRITE, 1011, "Schreibfehler", path, err);
}

// Gives the journal, written under its temporary name and locked, its own name: a journal
// is never seen by its name without its lock and its header. The other workstations are
// told first, so one that looks then finds the journal or its temporary file.
void linkIntoPlace(Journal& j) {
    announceJournal(directory(j));
    static int counter = 0;
    for (;;) {
        std::string path = directory(j) + "/" + kJournalPrefix + hostName() + "-" + std::to_string(::getpid()) +
                           "-" + std::to_string(++counter) + ".jnl";
        if (j.file.linkTo(path)) {
            j.path = path;
            return;
        }
    }
}

// Writes the queued entries (with the header, the first time) and syncs them; a new
// journal's directory entry is synced at the same time. Durable before any change of the
// files it covers reaches them.
void flushPending(Journal& j, bool make = false) {
    if (j.pending.empty() && (j.file.isOpen() || !make)) return;
    try {
        const bool fresh = !j.file.isOpen();
        std::string bytes = fresh ? makeJournalFile(j) : std::string();
        bytes += j.pending;
        j.file.writeAll(j.end, bytes.data(), bytes.size());
        j.end += bytes.size();
        j.pending.clear();
        if (fresh) linkIntoPlace(j);
        std::exception_ptr dirFailed;
        std::optional<std::thread> dirSync;
        if (fresh) {
            try {
                dirSync.emplace([&] {
                    try {
                        syncDirectoryOf(j.path);
                    } catch (...) {
                        dirFailed = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                syncDirectoryOf(j.path);  // no thread to be had
            }
        }
        struct Join {
            std::optional<std::thread>& t;
            ~Join() {
                if (t && t->joinable()) t->join();
            }
        } join{dirSync};
        j.file.sync();
        if (dirSync) dirSync->join();
        if (dirFailed) std::rethrow_exception(dirFailed);
    } catch (...) {
        j.failed = true;
        j.pending.clear();
        throw;
    }
}

// Queues an entry of a touched file: kept as it is by a journal that is not durable.
void queueFileEntry(Journal& j, uint8_t kind, TouchedFile& t, uint64_t off, std::string bytes) {
    if (!j.durable) {
        j.waiting.push_back({&t, kind, off, std::move(bytes)});
        return;
    }
    queueEntry(j, kind, fileName(j, t), off, bytes);
}

// Puts kept entries into the journal's format, in their order.
std::string serializeKept(Journal& j, const std::vector<KeptEntry>& entries) {
    std::string saved = std::move(j.pending);
    j.pending.clear();
    for (const KeptEntry& e : entries) queueEntry(j, e.kind, fileName(j, *e.file), e.off, e.bytes);
    std::swap(saved, j.pending);
    return saved;
}

TouchedFile& touch(Journal& j, const FileHandle& f) {
    auto key = std::make_pair(f.device(), f.inode());
    auto it = j.files.find(key);
    if (it != j.files.end()) return it->second;
    TouchedFile fresh;
    fresh.path = f.path();
    if (j.implicit) fresh.via = const_cast<FileHandle*>(&f);
    else fresh.own = f.reopen();
    return j.files.emplace(key, std::move(fresh)).first->second;
}

void queueRange(Journal& j, TouchedFile& t, uint64_t off, uint64_t len);

// Takes the size of a file whose size the held changes alter, when they are written out:
// under the append (index, memo) lock the change was made under, which the save keeps to
// its end, so no other workstation has grown the file since and a rollback that cuts it
// back removes only what this save added. A file the save only rewrites in place has no
// size in the journal: other workstations may append to it meanwhile. A table's header
// (its record count) goes into the journal with the size, so both come back together.
void takeSize(Journal& j, TouchedFile& t) {
    if (t.sized) return;
    t.origSize = t.out().diskSize();
    t.sized = true;
    queueFileEntry(j, kSizeEntry, t, t.origSize, {});
    if (lowerExtension(t.path) == ".dbf") queueRange(j, t, 0, kTableHeadBytes);
}

TouchedFile* touched(const FileHandle& f) {
    Journal* j = current();
    if (!j || (f.device() == 0 && f.inode() == 0)) return nullptr;
    auto it = j->files.find({f.device(), f.inode()});
    return it == j->files.end() ? nullptr : &it->second;
}

// Queues the before-images of the parts of [off, off + len) that the journal lacks, read
// from the file as it still is on disk.
void queueRange(Journal& j, TouchedFile& t, uint64_t off, uint64_t len) {
    const uint64_t end = t.sized ? std::min(off + len, t.origSize) : off + len;
    if (off >= end) return;
    for (auto [a, b] : t.covered.missing(off, end)) {
        std::string bytes(b - a, '\0');
        // Size not taken yet: one read; short, the range may reach past the file's end (the
        // file grows), so the size is taken and the rest read up to it.
        size_t got = t.out().readDisk(a, bytes.data(), bytes.size(), !t.sized);
        if (got < bytes.size() && !t.sized) {
            takeSize(j, t);
            if (a + got < t.origSize)
                got += t.out().readDisk(a + got, bytes.data() + got, std::min<uint64_t>(b, t.origSize) - a - got);
        }
        bytes.resize(got);
        if (!bytes.empty()) queueFileEntry(j, kImageEntry, t, a, std::move(bytes));
        t.covered.add(a, b);
    }
}

// Writes the held changes into their files: first the before-images of everything they
// overwrite or cut off into the journal, synced; then the changes. The files are not synced
// here (commit syncs them).
void writeOut(Journal& j) {
    for (auto& [id, t] : j.files) {
        if (t.held.empty()) continue;
        if (!t.held.writesOnly()) takeSize(j, t);
        for (const auto& [off, bytes] : t.held.extents()) queueRange(j, t, off, bytes.size());
        if (t.held.cut() && t.held.cutAt() < t.origSize) queueRange(j, t, t.held.cutAt(), t.origSize - t.held.cutAt());
    }
    if (j.durable) {
        flushPending(j);
    } else if (j.kept.empty()) {
        j.kept.swap(j.waiting);
    } else {
        std::move(j.waiting.begin(), j.waiting.end(), std::back_inserter(j.kept));
        j.waiting.clear();
    }
    // Memos before the tables that point into them, tables before their indexes.
    auto rank = [](const TouchedFile& t) {
        const std::string ext = lowerExtension(t.path);
        return ext == ".dbt" ? 0 : ext == ".dbf" ? 1 : 2;
    };
    std::vector<TouchedFile*> order;
    for (auto& [id, t] : j.files)
        if (!t.held.empty()) order.push_back(&t);
    if (order.size() > 1)
        std::stable_sort(order.begin(), order.end(), [&](auto* a, auto* b) { return rank(*a) < rank(*b); });
    try {
        for (TouchedFile* tp : order) {
            TouchedFile& t = *tp;
            // Writes alone (nothing cut, nothing grown past them) need no size from the disk.
            const uint64_t disk = t.held.writesOnly() ? 0 : t.out().diskSize();
            const uint64_t size = t.held.size(disk);
            uint64_t now = disk;
            if (t.held.cut() && t.held.cutAt() < disk) {
                t.out().truncateNow(t.held.cutAt());
                now = t.held.cutAt();
            }
            t.written = true;
            // From the end backwards: an appended record before the header that counts it,
            // a memo before the pointer to the next free block (other workstations read
            // tables without a lock).
            const auto& ext = t.held.extents();
            for (auto e = ext.rbegin(); e != ext.rend(); ++e) {
                t.out().writeNow(e->first, e->second.data(), e->second.size());
                now = std::max<uint64_t>(now, e->first + e->second.size());
            }
            if (now != size) t.out().truncateNow(size);
            j.heldBytes -= t.held.bytes();
            t.held.clear();
        }
    } catch (...) {
        j.failed = true;
        throw;
    }
}

[[noreturn]] void refuse(const std::string& path) {
    fail(EG_WRITE, 1011, "Speichern abgebrochen: ein Schreibfehler ist aufgetreten, die Änderungen werden zurückgenommen"_cp,
         path);
}

// ---- reading and applying a journal --------------------------------------------------------

// Whose journal is rolled back: decides the locks taken for its files.
enum class Owner {
    implicitOwn,  // this process's index update: it holds the index lock itself
    own,          // this process's save: it holds the locks of the records it changed
    gone,         // a workstation that is gone: the rollback takes the locks its writer took
};

// A file a rollback writes, opened at its name as it is at that point of the rollback, with
// the locks a writer of it would hold: the share lock of an open, the header/append (index,
// memo) lock and, for a table, the locks of the records the journal puts back. Locks this
// process holds already (its own save, or the lock whose taking met the journal) count as
// taken.
class RollbackTarget {
public:
    RollbackTarget(FileHandle f) : f_(std::move(f)) {
        f_.setJournaled(false);
        f_.setWatched(false);
    }
    ~RollbackTarget() {
        for (auto [off, len] : held_) f_.unlock(off, len);
    }
    FileHandle& file() { return f_; }

    bool lock(const std::vector<const Parsed::Entry*>& entries, const std::string& name, Owner owner) {
        if (owner == Owner::implicitOwn) return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRollbackLockMs);
        if (owner == Owner::gone && !FileHandle::processHolds(f_.device(), f_.inode(), -1, 0)) {
            // Shared, as an open: a workstation that holds the file exclusively reads it
            // unlocked (and through a mapping), so it is never changed under it.
            while (!f_.tryShareLock(false)) {
                if (std::chrono::steady_clock::now() >= until) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (!take(lockoff::kBase, 1, until)) return false;
        if (owner != Owner::gone || lowerExtension(name) != ".dbf") return true;
        char head[12] = {};
        if (f_.readDisk(0, head, sizeof head) < sizeof head) return true;
        const uint64_t headerLen = uint8_t(head[8]) | uint8_t(head[9]) << 8;
        const uint64_t recLen = uint8_t(head[10]) | uint8_t(head[11]) << 8;
        if (recLen == 0) return true;
        Ranges records;
        for (const Parsed::Entry* e : entries) {
            if (e->kind != kImageEntry || e->bytes.empty() || e->off + e->bytes.size() <= headerLen) continue;
            const uint64_t first = e->off < headerLen ? 0 : (e->off - headerLen) / recLen;
            const uint64_t last = (e->off + e->bytes.size() - 1 - headerLen) / recLen;
            records.add(first + 1, last + 2);
        }
        for (auto [a, b] : records.all())
            if (!take(lockoff::record(static_cast<uint32_t>(a)), static_cast<int64_t>(b - a), until)) return false;
        return true;
    }

private:
    bool take(int64_t off, int64_t len, std::chrono::steady_clock::time_point until) {
        if (journal::keepsLock(f_, off, len) || FileHandle::processHolds(f_.device(), f_.inode(), off, len))
            return true;
        for (int wait = 1;; wait = std::min(wait * 2, 50)) {
            if (f_.tryLock(off, len, true)) break;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        held_.emplace_back(off, len);
        return true;
    }
    FileHandle f_;
    std::vector<std::pair<int64_t, int64_t>> held_;
};

// Whether the rename of entry `e` is still in place (to be undone) or undone already (by an
// earlier run of the same rollback) or never made (killed before it).
bool renameInPlace(const std::string& dir, const Parsed::Entry& e) {
    struct stat target {}, backup {};
    const bool hasTarget = ::lstat(pathInDir(dir, e.name).c_str(), &target) == 0;
    if (e.kind == kCreatedEntry) return hasTarget;
    if (::lstat(pathInDir(dir, e.bytes).c_str(), &backup) != 0) return false;
    // The old file's second name and the name itself are still one file: the rename that
    // would have replaced it was not made.
    return !(hasTarget && target.st_ino == backup.st_ino && target.st_dev == backup.st_dev);
}

// Puts the before-images back, cuts the files to their sizes and undoes the renames, all in
// the reverse order of the journal, then removes the journal (none: the entries of a journal
// kept in memory). A file's entries made after a rename of it belong to the file the rename
// put there; when that rename is undone already they are skipped, so running the same
// rollback again (it was interrupted) gives the same files. Throws when a file cannot be
// written or locked; the journal then stays for the next try.
void apply(const std::string& dir, const Parsed& p, const std::string& journalPath, Owner owner) {
    const size_t n = p.entries.size();
    // For each entry: which file of its name it is about (the number of renames of the name
    // before it), and whether it is skipped: a rename not in place any more (undone by an
    // earlier run, or never made), and the entries about the file such a rename put there.
    std::vector<int> generation(n, 0);
    std::vector<bool> skip(n, false);
    std::map<std::string, int> renamesBefore;
    std::map<std::string, bool> lastRenameGone;
    for (size_t i = 0; i < n; ++i) {
        const Parsed::Entry& e = p.entries[i];
        if (renameKind(e.kind)) {
            skip[i] = !renameInPlace(dir, e);
            generation[i] = ++renamesBefore[e.name];
            lastRenameGone[e.name] = skip[i];
            continue;
        }
        generation[i] = renamesBefore[e.name];
        skip[i] = lastRenameGone[e.name];
    }
    // The files of one generation, opened and locked when the rollback reaches them.
    std::map<std::pair<std::string, int>, std::unique_ptr<RollbackTarget>> targets;
    auto target = [&](size_t i) -> RollbackTarget* {
        const Parsed::Entry& e = p.entries[i];
        auto key = std::make_pair(e.name, generation[i]);
        auto it = targets.find(key);
        if (it != targets.end()) return it->second.get();
        const std::string path = pathInDir(dir, e.name);
        std::unique_ptr<RollbackTarget> t;
        if (std::filesystem::exists(path)) {  // else erased since: nothing to put back
            t = std::make_unique<RollbackTarget>(FileHandle::open(path, true));
            std::vector<const Parsed::Entry*> same;
            for (size_t k = 0; k < n; ++k)
                if (!skip[k] && !renameKind(p.entries[k].kind) && p.entries[k].name == e.name &&
                    generation[k] == generation[i])
                    same.push_back(&p.entries[k]);
            if (!t->lock(same, e.name, owner))
                fail(EG_LOCK, 1038, "Zurücknehmen nicht möglich: Datei ist gesperrt"_cp, path);
        }
        return (targets[key] = std::move(t)).get();
    };
    std::vector<RollbackTarget*> written;
    for (size_t i = n; i-- > 0;) {
        if (skip[i]) continue;
        const Parsed::Entry& e = p.entries[i];
        const std::string path = pathInDir(dir, e.name);
        if (e.kind == kCreatedEntry) {
            ::unlink(path.c_str());
        } else if (e.kind == kReplacedEntry) {
            if (::rename(pathInDir(dir, e.bytes).c_str(), path.c_str()) != 0 && errno != ENOENT)
                failErrno(EG_WRITE, 1011, "Zurücknehmen nicht möglich: Datei kann nicht ersetzt werden"_cp, path,
                          errno);
        } else if (RollbackTarget* t = target(i)) {
            if (e.kind == kSizeEntry) t->file().truncate(e.off);
            else if (!e.bytes.empty()) t->file().writeAll(e.off, e.bytes.data(), e.bytes.size());
            if (std::find(written.begin(), written.end(), t) == written.end()) written.push_back(t);
        }
    }
    // Second names of old files that were never put back (the rename was not made).
    for (const Parsed::Entry& e : p.entries)
        if (e.kind == kReplacedEntry) ::unlink(pathInDir(dir, e.bytes).c_str());
    if (journalPath.empty()) return;  // kept in memory: nothing to make durable
    for (RollbackTarget* t : written) t->file().sync();
    syncDirectoryOf(journalPath);  // the renames undone
    ::unlink(journalPath.c_str());
    syncDirectoryOf(journalPath);
}

// Every open work area reads its table, memo and index files afresh.
void forgetAllCaches() {
    Workspace& ws = workspace();
    for (int i = 1; i <= Workspace::kAreas; ++i) ws.area(i).forgetCaches();
}

// A save whose rollback failed (a file could not be written or locked while it was put
// back): kept with its journal open and locked and with the locks it kept, so no other
// workstation takes its files over. The program writes nothing until a retry puts the files
// back (refuseWhileUndecided); a program that ends leaves the journal to the next start.
Journal*& undecided() {
    static Journal* j = nullptr;
    return j;
}

[[noreturn]] void failUndecided(const std::string& path, const std::string& reason) {
    fail(EG_WRITE, 1011,
         "Speicherung unentschieden: die Änderungen konnten nicht zurückgenommen werden ("_cp + reason +
             "). Bis das gelingt, wird nichts gespeichert"_cp,
         path);
}

// What the rollback of the journal puts back, read at its first try.
void collectUndo(Journal& j) {
    if (j.undo) return;
    // Renames not yet in the journal are undone all the same; its other entries not written
    // yet cover nothing that reached the files.
    std::vector<Parsed::Entry> renames = parseEntries(j.pending, 0, j.nonce);
    std::erase_if(renames, [](const Parsed::Entry& e) { return !renameKind(e.kind); });
    Parsed p;
    if (!j.kept.empty()) {
        p.entries = parseEntries(serializeKept(j, j.kept), 0, j.nonce);
    } else if (j.file.isOpen()) {
        if (j.blanked) j.file.writeAll(0, kMagic, sizeof kMagic);  // the commit failed at its end
        j.blanked = false;
        p = parse(j.file);
        if (!p.headerOk) {
            j.file.close();
            ::unlink(j.path.c_str());
            p.entries.clear();
        } else {
            j.undoPath = j.path;
        }
    }
    for (auto& e : renames) p.entries.push_back(std::move(e));
    j.undo = std::make_shared<Parsed>(std::move(p));
}

// Puts the files of `j` back. On success `j` ends (its locks released, every work area
// reading afresh); on a failure it becomes the undecided save and the error says so.
void finishRollback(Journal* j, bool refreshAreas) {
    auto refresh = [] {
        try {
            forgetAllCaches();
        } catch (...) {
        }
    };
    try {
        collectUndo(*j);
        if (!j->undoPath.empty() || !j->undo->entries.empty())
            apply(directory(*j), *j->undo, j->undoPath, j->implicit ? Owner::implicitOwn : Owner::own);
    } catch (const RtError& e) {
        undecided() = j;
        if (refreshAreas) refresh();
        failUndecided(e.info().fileName, e.info().description);
    }
    if (undecided() == j) undecided() = nullptr;
    releaseKeptLocks();
    if (refreshAreas) refresh();
    delete j;
}

// Rolls the active journal back and ends it. Throws when the rollback itself fails (the
// save is undecided then).
void rollBackActive(bool refreshAreas) {
    Journal* j = current();
    current() = nullptr;  // the rollback's own writes are not journaled
    finishRollback(j, refreshAreas);
}

// The undecided save's rollback tried again: true when there is none (any more).
bool retryUndecided() {
    Journal* j = undecided();
    if (!j) return true;
    try {
        finishRollback(j, true);
    } catch (const RtError&) {
        return false;
    }
    return true;
}

// Commit: the held changes written (after their journal), the changed files synced
// together, then the journal's head blanked and synced: from then on the save stands.
// A change that must survive a power cut whole and that a lost or torn write could leave
// half made: more than one file, or a file's size (a new record and the count of records).
bool spansFiles(Journal& j) {
    int changed = 0;
    for (auto& [id, t] : j.files) {
        if (t.held.empty()) continue;
        if (++changed > 1 || t.held.cut()) return true;
        const uint64_t disk = t.out().diskSize();
        if (t.held.size(disk) != disk) return true;
    }
    return false;
}

void commitActive(bool flushAreas, bool refreshOnFailure) {
    Journal* j = current();
    try {
        if (j->failed) refuse(j->path);
        if (!j->durable && j->wholeOnPowerCut && spansFiles(*j)) journal::needDurable();
        if (flushAreas) {
            Workspace& ws = workspace();
            for (int i = 1; i <= Workspace::kAreas; ++i) ws.area(i).flushChanges();
        }
        writeOut(*j);
        std::vector<FileHandle*> changed;
        for (auto& [id, t] : j->files)
            if (t.written) changed.push_back(&t.out());
        if (j->durable && !changed.empty()) FileHandle::syncAll(changed);
        if (j->file.isOpen()) {
            const char blank[sizeof kMagic] = {};
            j->blanked = true;
            j->file.writeAll(0, blank, sizeof blank);
            j->file.sync();
        }
    } catch (...) {
        rollBackActive(refreshOnFailure);  // an undecided save's error goes up instead
        throw;
    }
    current() = nullptr;
    for (const std::string& b : j->backups) ::unlink(b.c_str());
    if (j->file.isOpen()) {
        // A blank journal undoes nothing: its name need not be durably gone.
        j->file.close();
        ::unlink(j->path.c_str());
    }
    releaseKeptLocks();
    delete j;
}

uint64_t newNonce() {
    static const uint64_t base = std::random_device{}() ^ (uint64_t(std::random_device{}()) << 32) ^ nowNs();
    static uint64_t n = 0;
    return base ^ (++n * 0x9E3779B97F4A7C15ull);
}

void begin(std::string description, bool implicit, bool durable = true) {
    if (Journal* j = current()) {
        ++j->depth;
        return;
    }
    journal::refuseWhileUndecided({});
    if (!implicit) {
        // Changes made before the save belong to the state a rollback returns to.
        Workspace& ws = workspace();
        for (int i = 1; i <= Workspace::kAreas; ++i) ws.area(i).flushChanges();
    }
    auto* j = new Journal;
    j->description = std::move(description);
    j->implicit = implicit;
    j->durable = durable;
    j->nonce = newNonce();
    current() = j;
}

}  // namespace

// ---- Transaction ---------------------------------------------------------------------------

Transaction::Transaction(std::string description) { begin(std::move(description), false); }

Transaction::~Transaction() {
    if (done_) return;
    Journal* j = current();
    if (!j) return;
    if (--j->depth > 0) {
        j->failed = true;  // the outer save cannot be committed as a whole any more
        return;
    }
    try {
        rollBackActive(true);
    } catch (...) {
        // the save is undecided: the next save or write tries the rollback again
    }
}

void Transaction::commit() {
    if (done_) return;
    done_ = true;
    Journal* j = current();
    if (!j) return;
    if (--j->depth > 0) return;
    commitActive(!j->implicit, !j->implicit);
}

// ---- at start ------------------------------------------------------------------------------

bool isJournalName(const std::string& fileName) {
    std::string n = std::filesystem::path(fileName).filename().string();
    return n.starts_with(".zevjournal-") && n.ends_with(".jnl");
}

namespace {

// The journals of a directory as this process last looked at them: the counter file's state
// then (announceJournal changes it at every new journal), the running saves of other
// processes (their journals, whose lock frees when they end), and whether a journal was
// being made then (its temporary file held), so the next check looks again.
struct Watch {
    std::string dir;
    struct stat counter {};
    bool counterSeen = false;
    bool again = false;
    std::vector<std::pair<std::string, FileHandle>> running;
};
std::recursive_mutex watchMutex;
std::atomic<bool> watching{false};
Watch& watch() {
    static Watch w;
    return w;
}
thread_local bool inCheck = false;

bool sameCounter(const struct stat& a, bool seen, const std::string& dir) {
    struct stat now {};
    const bool exists = ::stat((dir + "/" + kCounterName).c_str(), &now) == 0;
    if (!exists) return !seen;
    return seen && now.st_ino == a.st_ino && now.st_size == a.st_size && now.st_mtim.tv_sec == a.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == a.st_mtim.tv_nsec;
}

bool lockFree(const FileHandle& f, int64_t off, int64_t len) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = len;
    if (::fcntl(f.fd(), F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type == F_UNLCK;
}

bool isJournalTemp(const std::string& name) {
    return name.starts_with(kJournalPrefix) && name.find(std::string(kTempMark) + ".") != std::string::npos;
}

struct Left {
    uint64_t created = 0;
    std::string path, description;
    FileHandle file;
    Parsed parsed;
};

// One look at the directory's journals. A journal whose lock is free belongs to a
// workstation that is gone: it is taken with the mark of a rollback in progress (the
// byte after the lock), and rolled back with the others found, the newest first (an older
// one's images are older still). A journal under another workstation's rollback is waited
// for; one whose save runs is noted as running. Throws when a rollback fails (a file
// locked too long); the journal then stays.
std::vector<std::string> lookAtJournals(Watch& w, bool atStart) {
    namespace fs = std::filesystem;
    std::error_code ec;
    struct stat counter {};
    w.counterSeen = ::stat((w.dir + "/" + kCounterName).c_str(), &counter) == 0;
    w.counter = counter;
    w.again = false;
    w.running.clear();
    std::vector<Left> left;
    for (const auto& e : fs::directory_iterator(w.dir, ec)) {
        const std::string name = e.path().filename().string();
        if (isJournalTemp(name)) {
            // A journal being made: looked at again once it has its name. One left by a
            // process that died while making it changed nothing.
            if (isFileHeld(e.path().string())) w.again = true;
            else if (atStart) fs::remove(e.path(), ec);
            continue;
        }
        if (!isJournalName(name) || !e.is_regular_file(ec)) continue;
        Left l;
        l.path = e.path().string();
        try {
            l.file = FileHandle::open(l.path, true);
        } catch (const RtError&) {
            continue;
        }
        l.file.setJournaled(false);
        l.file.setWatched(false);
        bool gone = false;
        for (;;) {
            if (l.file.tryLock(lockoff::kBase, 2, true)) {
                gone = true;
                break;
            }
            if (lockFree(l.file, lockoff::kBase + 1, 1)) break;  // its save runs
            // Another workstation rolls it back: everyone waits until it is done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            struct stat now {};
            if (::stat(l.path.c_str(), &now) != 0 || now.st_ino != l.file.inode()) break;
        }
        struct stat now {};
        if (::stat(l.path.c_str(), &now) != 0 || now.st_ino != l.file.inode()) continue;  // done meanwhile
        if (!gone) {
            w.running.emplace_back(l.path, std::move(l.file));
            continue;
        }
        l.parsed = parse(l.file);
        if (!l.parsed.headerOk) {
            // Committed (its head blanked) and not yet removed: it undoes nothing.
            ::unlink(l.path.c_str());
            continue;
        }
        l.created = l.parsed.created;
        l.description = l.parsed.description;
        left.push_back(std::move(l));
    }
    std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) { return a.created > b.created; });
    std::vector<std::string> undone;
    for (Left& l : left) {
        apply(w.dir, l.parsed, l.path, Owner::gone);
        if (!l.description.empty()) undone.push_back(l.description);
    }
    // Backups of a save whose journal is gone (committed, or blank and removed above).
    for (const auto& e : fs::directory_iterator(w.dir, ec)) {
        const std::string n = e.path().filename().string();
        const size_t at = n.rfind(".jnl-");
        if (!n.starts_with(kJournalPrefix) || !n.ends_with(".bak") || at == std::string::npos) continue;
        if (!fs::exists(w.dir + "/" + n.substr(0, at + 4), ec)) fs::remove(e.path(), ec);
    }
    return undone;
}

}  // namespace

std::vector<std::string> rollBackLeftJournals(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::lock_guard<std::recursive_mutex> guard(watchMutex);
    Watch& w = watch();
    w.dir = fs::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
    if (!w.dir.empty() && w.dir.back() == '/' && w.dir.size() > 1) w.dir.pop_back();
    std::vector<std::string> undone;
    {
        struct Guard {
            Guard() { inCheck = true; }
            ~Guard() { inCheck = false; }
        } g;
        undone = lookAtJournals(w, true);
    }
    watching = true;
    if (!undone.empty()) forgetAllCaches();
    return undone;
}

namespace journal {

bool leftJournalToCheck() {
    if (!watching || inCheck) return false;
    std::lock_guard<std::recursive_mutex> guard(watchMutex);
    const Watch& w = watch();
    if (w.again || !sameCounter(w.counter, w.counterSeen, w.dir)) return true;
    for (const auto& [path, f] : w.running)
        if (lockFree(f, lockoff::kBase, 1)) return true;
    return false;
}

bool checkLeftJournals() {
    if (!watching || inCheck) return true;
    std::lock_guard<std::recursive_mutex> guard(watchMutex);
    struct Guard {
        Guard() { inCheck = true; }
        ~Guard() { inCheck = false; }
    } g;
    try {
        lookAtJournals(watch(), false);
    } catch (const RtError&) {
        watch().again = true;  // a file it names is locked: the lock asked for waits
        return false;
    }
    return true;
}

}  // namespace journal

void setFileOpHook(FileOpHook h) { hook() = std::move(h); }

bool saveUndecided() { return undecided() != nullptr; }

// ---- engine side ---------------------------------------------------------------------------

namespace journal {

bool active() { return current() != nullptr; }

void refuseWhileUndecided(const std::string& path) {
    if (!undecided() || retryUndecided()) return;
    failUndecided(path.empty() ? undecided()->path : path, "die Datei ist noch gesperrt oder nicht beschreibbar"_cp);
}

int hookVerdict(const std::string& path, FileOp op) {
    const FileOpHook& h = hook();
    return h ? h(path, op) : 0;
}

void holdWrite(FileHandle& f, uint64_t off, const void* buf, size_t n) {
    Journal* j = current();
    if (j->failed) refuse(f.path());
    TouchedFile& t = touch(*j, f);
    const size_t had = t.held.bytes();
    t.held.write(off, static_cast<const char*>(buf), n);
    j->heldBytes += t.held.bytes() - had;
    if (j->heldBytes > kHeldLimit) writeOut(*j);
}

void holdTruncate(FileHandle& f, uint64_t newSize) {
    Journal* j = current();
    if (j->failed) refuse(f.path());
    TouchedFile& t = touch(*j, f);
    const size_t had = t.held.bytes();
    t.held.truncate(newSize, t.out().diskSize());
    j->heldBytes -= had - t.held.bytes();
}

bool readHeld(const FileHandle& f, uint64_t off, void* buf, size_t n, size_t& got) {
    const TouchedFile* t = touched(f);
    if (!t || t->held.empty()) return false;
    got = t->held.read(f, off, static_cast<char*>(buf), n);
    return true;
}

uint64_t heldSize(const FileHandle& f, uint64_t diskSize) {
    const TouchedFile* t = touched(f);
    return t ? t->held.size(diskSize) : diskSize;
}

bool changes(const FileHandle& f) { return touched(f) != nullptr; }

void writeFailed() {
    if (Journal* j = current()) j->failed = true;
}

namespace {
// Runs fn under a journal of its own unless one is active: durable (on disk, undone by the
// next start after a crash) or kept in memory. Undone when fn throws.
void underOwnJournal(const std::function<void()>& fn, bool durable, bool wholeOnPowerCut = false) {
    if (active()) {
        fn();
        return;
    }
    begin({}, true, durable);
    current()->wholeOnPowerCut = wholeOnPowerCut;
    try {
        fn();
    } catch (...) {
        rollBackActive(!durable);  // an undecided save's error goes up instead
        throw;
    }
    commitActive(false, !durable);
}
}  // namespace

void underImplicitJournal(const std::function<void()>& fn) { underOwnJournal(fn, true); }

void beforeRename(const std::string& target) {
    Journal* j = current();
    if (!j) return;
    if (j->failed) refuse(target);
    std::error_code ec;
    const std::string name = nameInDir(directory(*j), target);
    const bool replaces = std::filesystem::exists(std::filesystem::symlink_status(target, ec));
    if (!replaces) {
        queueEntry(*j, kCreatedEntry, name, 0, {});
        if (j->durable) flushPending(*j);
        return;
    }
    // The old file stays under a second name (after the journal's) until the save ends. The
    // journal exists first, so no start erases the second name as left over; the entry is
    // durable before the second name is made, and both before the rename.
    if (j->durable) flushPending(*j, true);
    const std::string backup =
        (j->durable ? j->path : directory(*j) + "/" + kJournalPrefix + hostName() + "-" + std::to_string(::getpid()) +
                                    "-mem.jnl") +
        "-" + std::to_string(j->backups.size() + 1) + ".bak";
    queueEntry(*j, kReplacedEntry, name, 0, nameInDir(directory(*j), backup));
    if (j->durable) flushPending(*j);
    if (::link(target.c_str(), backup.c_str()) != 0)
        failErrno(EG_WRITE, 1011, "Datei kann nicht ersetzt werden", target, errno);
    j->backups.push_back(backup);
    if (j->durable) syncDirectoryOf(backup);
}

void underMemoryJournal(const std::function<void()>& fn, bool shared) { underOwnJournal(fn, false, shared); }

void needDurable() {
    Journal* j = current();
    if (!j || j->durable) return;
    j->durable = true;
    j->pending = serializeKept(*j, j->kept) + serializeKept(*j, j->waiting) + j->pending;
    j->kept.clear();
    j->waiting.clear();
}

bool keepLock(FileHandle& f, int64_t off, int64_t len) {
    Journal* j = current();
    if (!j || !f.journaled() || !j->files.count({f.device(), f.inode()})) return false;
    std::lock_guard<std::mutex> guard(keptMutex);
    keptLocks().push_back({&f, f.device(), f.inode(), off, len});
    anyKept = true;
    return true;
}

bool keepsLock(const FileHandle& f, int64_t off, int64_t len) {
    if (!anyKept) return false;
    std::lock_guard<std::mutex> guard(keptMutex);
    for (const KeptLock& k : keptLocks())
        if (k.dev == f.device() && k.ino == f.inode() && k.handle != &f && k.off <= off && off + len <= k.off + k.len)
            return true;
    return false;
}

void handleClosing(const FileHandle& f) {
    if (!anyKept) return;
    std::lock_guard<std::mutex> guard(keptMutex);
    std::erase_if(keptLocks(), [&](const KeptLock& k) { return k.handle == &f; });
}

void handleMoved(const FileHandle& from, FileHandle& to) {
    if (!anyKept) return;
    std::lock_guard<std::mutex> guard(keptMutex);
    for (KeptLock& k : keptLocks())
        if (k.handle == &from) k.handle = &to;
}

bool replaceInPlace(FileHandle& fresh, FileHandle& target) {
    if (!active() || !target.journaled()) return false;
    const uint64_t size = fresh.size();
    std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(kCopyChunk, std::max<uint64_t>(size, 1))));
    for (uint64_t off = 0; off < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - off));
        fresh.readExact(off, buf.data(), n);
        target.writeAll(off, buf.data(), n);
        off += n;
    }
    if (target.size() > size) target.truncate(size);
    return true;
}

}  // namespace journal

}  // namespace zev::rdd

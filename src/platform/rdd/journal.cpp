#include "platform/base/cp850.h"
#include "platform/rdd/journal.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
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
// Read by handles closed on other threads (FileHandle::closeInBackground).
std::atomic<bool> anyKept{false};

void releaseKeptLocks() {
    std::vector<KeptLock> kept = std::move(keptLocks());
    keptLocks().clear();
    anyKept = false;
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

// The journal file's name, chosen at the first need.
const std::string& journalPath(Journal& j) {
    static int counter = 0;
    while (j.path.empty()) {
        std::string path = directory(j) + "/.zevjournal-" + hostName() + "-" + std::to_string(::getpid()) + "-" +
                           std::to_string(++counter) + ".jnl";
        if (!std::filesystem::exists(path)) j.path = path;
    }
    return j.path;
}

// Makes the journal file and answers its header; nothing is written yet.
std::string makeJournalFile(Journal& j) {
    const std::string& path = journalPath(j);
    j.file = FileHandle::create(path);
    // Held while the journal exists: another workstation's start leaves it alone.
    j.file.tryLock(lockoff::kBase, 1, true);
    return encodeHeader(j.nonce, nowNs(), j.description, workstation());
}

// Writes the queued entries (with the header, the first time) and syncs them; a new
// journal's directory entry is synced at the same time. Durable before any change of the
// files it covers reaches them.
void flushPending(Journal& j) {
    if (j.pending.empty()) return;
    try {
        const bool fresh = !j.file.isOpen();
        std::string bytes = fresh ? makeJournalFile(j) : std::string();
        bytes += j.pending;
        j.file.writeAll(j.end, bytes.data(), bytes.size());
        j.end += bytes.size();
        j.pending.clear();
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
    if (j.durable) {
        fresh.origSize = f.diskSize();
        fresh.sized = true;
    }
    if (j.implicit) fresh.via = const_cast<FileHandle*>(&f);
    else fresh.own = f.reopen();
    TouchedFile& t = j.files.emplace(key, std::move(fresh)).first->second;
    if (t.sized) queueFileEntry(j, kSizeEntry, t, t.origSize, {});
    return t;
}

// Takes the size of a file touched by a journal kept in memory before any change of its
// size reaches it: until then its size on disk is the one it had at the first touch.
void takeSize(Journal& j, TouchedFile& t) {
    if (t.sized) return;
    t.origSize = t.out().diskSize();
    t.sized = true;
    queueFileEntry(j, kSizeEntry, t, t.origSize, {});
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

// Holds the locks another workstation's writer takes for a file while the rollback writes.
struct FileLocks {
    FileHandle& f;
    std::vector<std::pair<int64_t, int64_t>> held;
    bool take(int64_t off, int64_t len) {
        if (journal::keepsLock(f, off, len)) return true;  // this process's save holds it
        if (!f.lock(off, len, true, kRollbackLockMs)) return false;
        held.emplace_back(off, len);
        return true;
    }
    ~FileLocks() {
        for (auto [off, len] : held) f.unlock(off, len);
    }
};

// Whose journal is rolled back: decides the locks taken for its files.
enum class Owner {
    implicitOwn,  // this process's index update: it holds the index lock itself
    own,          // this process's save: it holds the locks of the records it changed
    gone,         // a workstation that is gone: every record of the table is locked
};

bool lockForRollback(FileLocks& l, const std::string& name, Owner owner) {
    if (owner == Owner::implicitOwn) return true;
    const std::string ext = lowerExtension(name);
    if (!l.take(lockoff::kBase, 1)) return false;  // header/append, index or memo lock
    if (owner == Owner::gone && ext == ".dbf" && !l.take(lockoff::kFileStart, lockoff::kFileLength))
        return false;
    return true;
}

// Puts the before-images back and cuts the files to their sizes, then removes the journal
// (none: the entries of a journal kept in memory). Throws when a file cannot be written or
// locked; the journal then stays for the next try.
void apply(const std::string& dir, const Parsed& p, const std::string& journalPath, Owner owner) {
    std::map<std::string, std::vector<const Parsed::Entry*>> byFile;
    std::vector<std::string> order;
    for (const auto& e : p.entries) {
        if (renameKind(e.kind)) continue;
        if (!byFile.count(e.name)) order.push_back(e.name);
        byFile[e.name].push_back(&e);
    }
    std::vector<FileHandle> opened;
    std::vector<std::unique_ptr<FileLocks>> locks;
    std::vector<std::string> names;
    for (const std::string& name : order) {
        std::string path = pathInDir(dir, name);
        if (!std::filesystem::exists(path)) continue;  // erased since: nothing to put back
        FileHandle f = FileHandle::open(path, true);
        f.setJournaled(false);
        opened.push_back(std::move(f));
        names.push_back(name);
    }
    for (size_t i = 0; i < opened.size(); ++i) {
        locks.push_back(std::make_unique<FileLocks>(FileLocks{opened[i], {}}));
        if (!lockForRollback(*locks.back(), names[i], owner))
            fail(EG_LOCK, 1038, "Zurücknehmen nicht möglich: Datei ist gesperrt"_cp, opened[i].path());
    }
    for (size_t i = 0; i < opened.size(); ++i) {
        FileHandle& f = opened[i];
        const auto& entries = byFile[names[i]];
        for (const auto* e : entries)
            if (e->kind == kSizeEntry) {
                f.truncate(e->off);
                break;
            }
        // Latest first, so the oldest image of a range is the one that stays.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if ((*it)->kind == kImageEntry && !(*it)->bytes.empty())
                f.writeAll((*it)->off, (*it)->bytes.data(), (*it)->bytes.size());
        if (!journalPath.empty()) f.sync();
    }
    locks.clear();
    // Files made by renames go, replaced ones come back, the latest first.
    for (auto it = p.entries.rbegin(); it != p.entries.rend(); ++it) {
        const std::string path = pathInDir(dir, it->name);
        if (it->kind == kCreatedEntry) {
            ::unlink(path.c_str());
        } else if (it->kind == kReplacedEntry && ::rename(pathInDir(dir, it->bytes).c_str(), path.c_str()) != 0 &&
                   errno != ENOENT) {
            failErrno(EG_WRITE, 1011, "Zurücknehmen nicht möglich: Datei kann nicht ersetzt werden"_cp, path, errno);
        }
    }
    if (journalPath.empty()) return;  // kept in memory: nothing to make durable
    ::unlink(journalPath.c_str());
    syncDirectoryOf(journalPath);
}

// Every open work area reads its table, memo and index files afresh.
void forgetAllCaches() {
    Workspace& ws = workspace();
    for (int i = 1; i <= Workspace::kAreas; ++i) ws.area(i).forgetCaches();
}

void endJournal(Journal*& j) {
    delete j;
    j = nullptr;
}

// Rolls the active journal back and ends it. Throws when the rollback itself fails (the
// journal then stays for the next start).
void rollBackActive(bool refreshAreas) {
    const Owner owner = current()->implicit ? Owner::implicitOwn : Owner::own;
    Journal* j = current();
    current() = nullptr;  // the rollback's own writes are not journaled
    struct End {
        Journal* j;
        bool refresh;
        ~End() {
            releaseKeptLocks();
            if (refresh) {
                try {
                    forgetAllCaches();
                } catch (...) {
                }
            }
            endJournal(j);
        }
    } end{j, refreshAreas};
    // Renames not yet in the journal are undone all the same; its other entries not written
    // yet cover nothing that reached the files.
    std::vector<Parsed::Entry> renames = parseEntries(j->pending, 0, j->nonce);
    std::erase_if(renames, [](const Parsed::Entry& e) { return !renameKind(e.kind); });
    Parsed p;
    std::string path;
    if (!j->kept.empty()) {
        p.entries = parseEntries(serializeKept(*j, j->kept), 0, j->nonce);
    } else if (j->file.isOpen()) {
        if (j->blanked) j->file.writeAll(0, kMagic, sizeof kMagic);  // the commit failed at its end
        p = parse(j->file);
        if (!p.headerOk) {
            j->file.close();
            ::unlink(j->path.c_str());
            p.entries.clear();
        } else {
            path = j->path;
        }
    }
    for (auto& e : renames) p.entries.push_back(std::move(e));
    if (!path.empty() || !p.entries.empty()) apply(directory(*j), p, path, owner);
}

// Commit: the held changes written (after their journal), the changed files synced
// together, then the journal's head blanked and synced: from then on the save stands.
void commitActive(bool flushAreas, bool refreshOnFailure) {
    Journal* j = current();
    try {
        if (j->failed) refuse(j->path);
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
        try {
            rollBackActive(refreshOnFailure);
        } catch (...) {
            // the journal stays; the next start rolls it back
        }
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
        // the journal stays; the next start rolls it back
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

std::vector<std::string> rollBackLeftJournals(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string absDir = fs::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
    struct Left {
        uint64_t created;
        std::string path, description;
        FileHandle file;
        Parsed parsed;
    };
    std::vector<Left> left;
    for (const auto& e : fs::directory_iterator(absDir, ec)) {
        if (!isJournalName(e.path().string()) || !e.is_regular_file(ec)) continue;
        Left l;
        l.path = e.path().string();
        try {
            l.file = FileHandle::open(l.path, true);
        } catch (const RtError&) {
            continue;
        }
        l.file.setJournaled(false);
        if (!l.file.tryLock(lockoff::kBase, 1, true)) continue;  // its workstation still runs
        l.parsed = parse(l.file);
        if (!l.parsed.headerOk) {
            // Died while making it: no data file was changed under it yet.
            ::unlink(l.path.c_str());
            continue;
        }
        l.created = l.parsed.created;
        l.description = l.parsed.description;
        left.push_back(std::move(l));
    }
    std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) { return a.created < b.created; });
    std::vector<std::string> undone;
    for (Left& l : left) {
        apply(absDir, l.parsed, l.path, Owner::gone);
        if (!l.description.empty()) undone.push_back(l.description);
    }
    if (!left.empty()) forgetAllCaches();
    // Backups of a save whose journal is gone (committed, or blank and removed above).
    for (const auto& e : fs::directory_iterator(absDir, ec)) {
        const std::string n = e.path().filename().string();
        const size_t at = n.rfind(".jnl-");
        if (!n.starts_with(".zevjournal-") || !n.ends_with(".bak") || at == std::string::npos) continue;
        if (!fs::exists(absDir + "/" + n.substr(0, at + 4), ec)) fs::remove(e.path(), ec);
    }
    return undone;
}

void setFileOpHook(FileOpHook h) { hook() = std::move(h); }

// ---- engine side ---------------------------------------------------------------------------

namespace journal {

bool active() { return current() != nullptr; }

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
void underOwnJournal(const std::function<void()>& fn, bool durable) {
    if (active()) {
        fn();
        return;
    }
    begin({}, true, durable);
    try {
        fn();
    } catch (...) {
        try {
            rollBackActive(!durable);
        } catch (...) {
            // a durable journal stays for the next start; otherwise what reads the files
            // finds the error
        }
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
    if (replaces) {
        // The old file stays under a second name until the save ends.
        const std::string backup = journalPath(*j) + "-" + std::to_string(j->backups.size() + 1) + ".bak";
        if (::link(target.c_str(), backup.c_str()) != 0)
            failErrno(EG_WRITE, 1011, "Datei kann nicht ersetzt werden", target, errno);
        j->backups.push_back(backup);
        queueEntry(*j, kReplacedEntry, name, 0, nameInDir(directory(*j), backup));
    } else {
        queueEntry(*j, kCreatedEntry, name, 0, {});
    }
    if (!j->durable) return;
    // Journaled before the rename, so a crash after it is undone too (with the second name).
    const bool fresh = !j->file.isOpen();
    flushPending(*j);
    if (replaces && !fresh) syncDirectoryOf(j->backups.back());
}

void underMemoryJournal(const std::function<void()>& fn) { underOwnJournal(fn, false); }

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
    keptLocks().push_back({&f, f.device(), f.inode(), off, len});
    anyKept = true;
    return true;
}

bool keepsLock(const FileHandle& f, int64_t off, int64_t len) {
    if (!anyKept) return false;
    for (const KeptLock& k : keptLocks())
        if (k.dev == f.device() && k.ino == f.inode() && k.handle != &f && k.off <= off && off + len <= k.off + k.len)
            return true;
    return false;
}

void handleClosing(const FileHandle& f) {
    if (!anyKept) return;
    std::erase_if(keptLocks(), [&](const KeptLock& k) { return k.handle == &f; });
}

void handleMoved(const FileHandle& from, FileHandle& to) {
    if (!anyKept) return;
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

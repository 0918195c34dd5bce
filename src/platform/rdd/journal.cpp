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

#include "platform/rdd/file_handle.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/workspace.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {

constexpr char kMagic[8] = {'Z', 'E', 'V', 'J', 'R', 'N', 'L', '1'};
constexpr uint32_t kVersion = 1;
constexpr uint8_t kSizeEntry = 1;
constexpr uint8_t kImageEntry = 2;
constexpr int kRollbackLockMs = 10000;
constexpr size_t kCopyChunk = 256 * 1024;

FileOpHook& hook() {
    static FileOpHook h;
    return h;
}

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putLe(std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads little-endian integers and strings from a byte buffer; every read checks the bounds.
struct Reader {
    const std::string& s;
    size_t pos = 0;
    bool ok = true;
    uint64_t num(int bytes) {
        if (pos + bytes > s.size()) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<uint8_t>(s[pos + i])) << (8 * i);
        pos += bytes;
        return v;
    }
    std::string bytes(size_t n) {
        if (!ok || pos + n > s.size()) {
            ok = false;
            return {};
        }
        std::string out = s.substr(pos, n);
        pos += n;
        return out;
    }
};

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

struct TouchedFile {
    std::string path;  // as the engine opened it
    std::string name;  // relative to the journal's directory
    uint64_t origSize = 0;
    Ranges covered;
};

struct Journal {
    std::string dir;  // absolute
    std::string description;
    bool implicit = false;
    int depth = 1;
    bool failed = false;
    std::string path;  // the journal file, once made
    FileHandle file;
    uint64_t end = 0;
    uint64_t nonce = 0;
    std::string pending;  // entries not yet written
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

std::string pathInDir(const std::string& dir, const std::string& name) {
    return !name.empty() && name[0] == '/' ? name : dir + "/" + name;
}

// ---- writing the journal -------------------------------------------------------------------

void queueEntry(Journal& j, uint8_t kind, const std::string& name, uint64_t off, const std::string& bytes) {
    std::string e;
    e.push_back(static_cast<char>(kind));
    putLe(e, name.size(), 2);
    e += name;
    putLe(e, off, 8);
    putLe(e, bytes.size(), 4);
    e += bytes;
    std::string nonce;
    putLe(nonce, j.nonce, 8);
    putLe(e, crc32(crc32(0, nonce.data(), nonce.size()), e.data(), e.size()), 4);
    j.pending += e;
}

void makeJournalFile(Journal& j) {
    static int counter = 0;
    std::string path;
    do {
        path = j.dir + "/.zevjournal-" + hostName() + "-" + std::to_string(::getpid()) + "-" +
               std::to_string(++counter) + ".jnl";
    } while (std::filesystem::exists(path));
    j.path = path;
    j.file = FileHandle::create(path);
    // Held while the journal exists: another workstation's start leaves it alone.
    j.file.tryLock(lockoff::kBase, 1, true);
    std::string h(kMagic, sizeof kMagic);
    putLe(h, kVersion, 4);
    putLe(h, j.nonce, 8);
    putLe(h, nowNs(), 8);
    putLe(h, j.description.size(), 2);
    h += j.description;
    std::string ws = workstation();
    putLe(h, ws.size(), 2);
    h += ws;
    putLe(h, crc32(0, h.data(), h.size()), 4);
    j.file.writeAll(0, h.data(), h.size());
    j.end = h.size();
    // The header and the directory entry are durable before the first data file changes.
    j.file.sync();
    syncDirectoryOf(path);
}

void flushPending(Journal& j) {
    if (j.pending.empty()) return;
    try {
        if (!j.file.isOpen()) makeJournalFile(j);
        j.file.writeAll(j.end, j.pending.data(), j.pending.size());
        j.end += j.pending.size();
        j.pending.clear();
        j.file.sync();
    } catch (...) {
        j.failed = true;
        j.pending.clear();
        throw;
    }
}

TouchedFile& touch(Journal& j, const FileHandle& f) {
    auto key = std::make_pair(f.device(), f.inode());
    auto it = j.files.find(key);
    if (it != j.files.end()) return it->second;
    TouchedFile t;
    t.path = f.path();
    t.name = nameInDir(j.dir, f.path());
    t.origSize = f.size();
    queueEntry(j, kSizeEntry, t.name, t.origSize, {});
    return j.files.emplace(key, std::move(t)).first->second;
}

// Queues the before-images of the parts of [off, off + len) that the journal lacks.
void queueRange(Journal& j, const FileHandle& f, uint64_t off, uint64_t len) {
    TouchedFile& t = touch(j, f);
    const uint64_t end = std::min(off + len, t.origSize);
    if (off >= end) return;
    for (auto [a, b] : t.covered.missing(off, end)) {
        std::string bytes(b - a, '\0');
        bytes.resize(f.readSome(a, bytes.data(), bytes.size()));
        queueEntry(j, kImageEntry, t.name, a, bytes);
        t.covered.add(a, b);
    }
}

[[noreturn]] void refuse(const std::string& path) {
    fail(EG_WRITE, 1011, "Speichern abgebrochen: ein Schreibfehler ist aufgetreten, die Änderungen werden zurückgenommen"_cp,
         path);
}

// ---- reading and applying a journal --------------------------------------------------------

struct Parsed {
    bool headerOk = false;
    std::string description;
    uint64_t created = 0;
    struct Entry {
        uint8_t kind;
        std::string name;
        uint64_t off;
        std::string bytes;
    };
    std::vector<Entry> entries;
};

Parsed parse(const FileHandle& f) {
    Parsed p;
    std::string s(f.size(), '\0');
    s.resize(f.readSome(0, s.data(), s.size()));
    Reader r{s};
    if (r.bytes(sizeof kMagic) != std::string(kMagic, sizeof kMagic)) return p;
    if (r.num(4) != kVersion) return p;
    uint64_t nonce = r.num(8);
    p.created = r.num(8);
    p.description = r.bytes(r.num(2));
    r.bytes(r.num(2));
    size_t headerEnd = r.pos;
    uint32_t crc = static_cast<uint32_t>(r.num(4));
    if (!r.ok || crc != crc32(0, s.data(), headerEnd)) return p;
    p.headerOk = true;
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    const uint32_t seed = crc32(0, nonceBytes.data(), nonceBytes.size());
    for (;;) {
        size_t start = r.pos;
        Parsed::Entry e;
        e.kind = static_cast<uint8_t>(r.num(1));
        e.name = r.bytes(r.num(2));
        e.off = r.num(8);
        e.bytes = r.bytes(r.num(4));
        size_t entryEnd = r.pos;
        uint32_t c = static_cast<uint32_t>(r.num(4));
        if (!r.ok || (e.kind != kSizeEntry && e.kind != kImageEntry) ||
            c != crc32(seed, s.data() + start, entryEnd - start))
            break;  // torn: written when the process died, its range untouched
        p.entries.push_back(std::move(e));
    }
    return p;
}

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
    std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!l.take(lockoff::kBase, 1)) return false;  // header/append, index or memo lock
    if (owner == Owner::gone && ext == ".dbf" && !l.take(lockoff::kFileStart, lockoff::kFileLength))
        return false;
    return true;
}

// Puts the before-images back and cuts the files to their sizes, then removes the journal.
// Throws when a file cannot be written or locked; the journal then stays for the next try.
void apply(const std::string& dir, const Parsed& p, const std::string& journalPath, Owner owner) {
    std::map<std::string, std::vector<const Parsed::Entry*>> byFile;
    std::vector<std::string> order;
    for (const auto& e : p.entries) {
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
        f.sync();
    }
    locks.clear();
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
    if (!j->file.isOpen()) return;  // nothing was changed yet
    Parsed p = parse(j->file);
    if (!p.headerOk) {
        j->file.close();
        ::unlink(j->path.c_str());
        return;
    }
    apply(j->dir, p, j->path, owner);
}

void syncTouched(Journal& j) {
    for (const auto& [id, t] : j.files) {
        if (!std::filesystem::exists(t.path)) continue;
        FileHandle::open(t.path, false).sync();
    }
}

void commitActive(bool flushAreas) {
    Journal* j = current();
    try {
        if (j->failed) refuse(j->path);
        if (flushAreas) {
            Workspace& ws = workspace();
            for (int i = 1; i <= Workspace::kAreas; ++i) ws.area(i).flushChanges();
        }
        if (j->file.isOpen()) syncTouched(*j);
    } catch (...) {
        try {
            rollBackActive(flushAreas);
        } catch (...) {
            // the journal stays; the next start rolls it back
        }
        throw;
    }
    current() = nullptr;
    if (j->file.isOpen()) {
        j->file.close();
        ::unlink(j->path.c_str());
        syncDirectoryOf(j->path);
    }
    releaseKeptLocks();
    delete j;
}

void begin(std::string description, bool implicit) {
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
    std::error_code ec;
    j->dir = std::filesystem::current_path(ec).lexically_normal().string();
    if (ec) j->dir = ".";
    j->description = std::move(description);
    j->implicit = implicit;
    j->nonce = std::random_device{}() ^ (uint64_t(std::random_device{}()) << 32) ^ nowNs();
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
    commitActive(!j->implicit);
}

void Transaction::cover(WorkArea& area, uint32_t recno) {
    Journal* j = current();
    DbfFile* t = area.table();
    if (!j || !t || t->readOnly() || !t->handle().journaled()) return;
    if (recno < 1 || recno > t->refreshRecordCount()) return;
    const uint64_t len = t->structure().recordLen();
    queueRange(*j, t->handle(), t->structure().headerLen() + uint64_t(recno - 1) * len, len);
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

void beforeWrite(FileHandle& f, uint64_t off, uint64_t len) {
    Journal* j = current();
    if (!j) return;
    if (j->failed) refuse(f.path());
    queueRange(*j, f, off, len);
    flushPending(*j);
}

void beforeTruncate(FileHandle& f, uint64_t newSize) {
    Journal* j = current();
    if (!j) return;
    if (j->failed) refuse(f.path());
    uint64_t size = f.size();
    touch(*j, f);
    if (newSize < size) queueRange(*j, f, newSize, size - newSize);
    flushPending(*j);
}

void writeFailed() {
    if (Journal* j = current()) j->failed = true;
}

void queue(const FileHandle& f, uint64_t off, uint64_t len) {
    Journal* j = current();
    if (!j || !f.journaled()) return;
    queueRange(*j, f, off, len);
}

void underImplicitJournal(const std::function<void()>& fn) {
    if (active()) {
        fn();
        return;
    }
    begin({}, true);
    try {
        fn();
    } catch (...) {
        try {
            rollBackActive(false);
        } catch (...) {
            // the journal stays; the next start rolls it back
        }
        throw;
    }
    commitActive(false);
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

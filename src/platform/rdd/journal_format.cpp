#include "platform/rdd/journal_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

#include "platform/base/cp850.h"
#include "platform/base/program_files.h"
#include "platform/rdd/dbf_structure.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_naming.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/memo_file.h"
#include "platform/rdd/ntx_header.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd::jformat {

using namespace zev::literals;

namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kEntryFixed = 1 + 2 + 8 + 4;  // kind, name length, offset, length
constexpr size_t kChunk = 256 * 1024;
// Past a bad entry the rest of the journal is searched for a sound one (damage) up to here;
// a longer rest that holds none cannot be told from damage and counts as such.
constexpr uint64_t kScanLimit = uint64_t(256) << 20;

uint64_t getLe(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

// Reads a file through a window, so the many small reads of the entries' heads cost few calls.
class WindowReader {
public:
    explicit WindowReader(const FileHandle& f) : f_(f), size_(f.diskSize()) {}
    uint64_t size() const { return size_; }
    // The n bytes at off, or nullptr when the file ends before them (n <= kChunk).
    const char* at(uint64_t off, size_t n) {
        if (off > size_ || n > size_ - off) return nullptr;
        if (off < bufAt_ || off + n > bufAt_ + buf_.size()) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(kChunk, n), size_ - off));
            buf_.resize(want);
            buf_.resize(f_.readDisk(off, buf_.data(), want));
            bufAt_ = off;
            if (buf_.size() < n) return nullptr;
        }
        return buf_.data() + (off - bufAt_);
    }
    // CRC-32 of [off, off + n), continuing from crc; the file holds these bytes.
    uint32_t crc(uint32_t c, uint64_t off, uint64_t n) {
        while (n > 0) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(n, kChunk));
            const char* p = at(off, part);
            if (!p) return ~c;  // shortened meanwhile: cannot match
            c = crc32(c, p, part);
            off += part;
            n -= part;
        }
        return c;
    }

private:
    const FileHandle& f_;
    uint64_t size_;
    std::string buf_;
    uint64_t bufAt_ = 0;
};

// An entry's head as read at a position, before its checksum is known to hold.
struct Head {
    uint8_t kind = 0;
    std::string name;
    uint64_t off = 0, length = 0;
    uint64_t bytesAt = 0, end = 0;  // where its bytes start; where the entry ends
};

enum class Read { sound, bad, cut };

// Reads the entry at `pos` and checks its checksum. `strict`: only heads a writer could have
// made count (a search for a sound entry past a bad one).
Read readEntry(WindowReader& r, uint64_t pos, uint32_t seed, bool strict, Head& h) {
    const char* p = r.at(pos, 3);
    if (!p) return Read::cut;
    h.kind = static_cast<uint8_t>(p[0]);
    if (h.kind < kSizeEntry || h.kind > kReplacedEntry) return Read::bad;
    const size_t nameLen = static_cast<size_t>(getLe(p + 1, 2));
    if (strict && (nameLen == 0 || nameLen > kMaxName)) return Read::bad;
    const char* n = r.at(pos + 3, nameLen + 12);
    if (!n) return Read::cut;
    h.name.assign(n, nameLen);
    if (strict && !isDataFileName(h.name)) return Read::bad;
    h.off = getLe(n + nameLen, 8);
    h.length = getLe(n + nameLen + 8, 4);
    h.bytesAt = pos + 3 + nameLen + 12;
    h.end = h.bytesAt + h.length + 4;
    if (h.end > r.size()) return Read::cut;
    const char* c = r.at(h.end - 4, 4);
    if (!c) return Read::cut;
    const uint32_t stored = static_cast<uint32_t>(getLe(c, 4));
    if (r.crc(seed, pos, h.end - 4 - pos) != stored) return Read::bad;
    return Read::sound;
}

// True when a sound entry starts somewhere in (from, end of file): a bad entry before it is
// damage, not a torn tail. `unsure` is set when the rest is too long to search.
bool soundEntryAfter(WindowReader& r, uint64_t from, uint32_t seed, bool& unsure) {
    const uint64_t stop = std::min(r.size(), from + kScanLimit);
    unsure = r.size() > stop;
    for (uint64_t pos = from + 1; pos + kEntryFixed + 4 < stop;) {
        // Only a byte that can be an entry's kind starts a closer look.
        const size_t span = static_cast<size_t>(std::min<uint64_t>(kChunk, stop - pos));
        const char* w = r.at(pos, span);
        if (!w) return false;
        size_t i = 0;
        while (i < span && (static_cast<uint8_t>(w[i]) < kSizeEntry || static_cast<uint8_t>(w[i]) > kReplacedEntry)) ++i;
        pos += i;
        if (i == span) continue;
        Head h;
        if (readEntry(r, pos, seed, true, h) == Read::sound) return true;
        ++pos;
    }
    return false;
}

// What is wrong with a sound entry of the journal `journalName`, or nothing.
std::string entryProblem(const Head& h, const std::string& bytes, const std::string& journalName) {
    if (!isDataFileName(h.name)) return "Dateiname nicht zulässig: "_cp + h.name.substr(0, kMaxName);
    switch (h.kind) {
        case kSizeEntry:
            if (h.off > kMaxFileSize || h.length != 0) return "Dateigröße außerhalb der Grenzen: "_cp + h.name;
            break;
        case kImageEntry:
            if (h.off > kMaxFileSize || h.off + h.length > kMaxFileSize)
                return "Bereich außerhalb der Grenzen: "_cp + h.name;
            break;
        case kCreatedEntry:
            if (h.length != 0) return "Umbenennung fehlerhaft: " + h.name;
            break;
        case kReplacedEntry:
            if (!isBackupOf(bytes, journalName)) return "Umbenennung fehlerhaft: " + h.name;
            break;
    }
    return {};
}

// `name` in `dir` is the file `st` describes.
bool sameFile(const std::string& dir, const std::string& name, const struct stat& st) {
    struct stat other {};
    return ::fstatat(AT_FDCWD, (dir + "/" + name).c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
           other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

// The second name of the file `name` (described by `st`) is one of the journal's backups of it:
// the save died before its rename, and the rollback drops that name first.
bool stillItsBackup(const Parsed& p, const std::string& dir, const std::string& name, const struct stat& st) {
    if (st.st_nlink != 2) return false;
    for (const auto& e : p.entries)
        if (e.kind == kReplacedEntry && e.name == name && sameFile(dir, e.bytes, st)) return true;
    return false;
}

// The size of the file at `path` as the server has it: learnt after a lock of the file, which
// makes a network client fetch it afresh; its stat() may answer from an attribute cache, older
// than records or pages another workstation appended since (the dead save's images of those
// would then seem to lie past the end). `cached` where the file cannot be asked so.
static uint64_t sizeNow(const std::string& path, uint64_t cached) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return cached;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = lockoff::kOpen;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
        fl.l_type = F_UNLCK;
        ::fcntl(fd, F_OFD_SETLK, &fl);
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return end < 0 ? cached : static_cast<uint64_t>(end);
}

// What is wrong with the files the entries name, as they are now, or nothing. A file named
// is a regular file (no link, no device). A before-image lies below the file's recorded size
// (without one: below its size now), and a recorded size beyond the file's end is covered by
// before-images: no save records more, so a journal never grows a file by more than the
// bytes it carries.
std::string filesProblem(const Parsed& p, const std::string& dir) {
    struct Facts {
        bool sized = false;
        uint64_t size = 0;  // the first size recorded: the one put back
        std::vector<std::pair<uint64_t, uint64_t>> images;
    };
    std::map<std::string, Facts> files;
    for (const auto& e : p.entries) {
        if (e.kind == kReplacedEntry) {
            struct stat st {};
            if (::fstatat(AT_FDCWD, (dir + "/" + e.bytes).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (!S_ISREG(st.st_mode)) return "keine gewöhnliche Datei: "_cp + e.bytes;
                if (st.st_nlink > 1 && !sameFile(dir, e.name, st)) return "Sicherung mit mehreren Namen: " + e.bytes;
            }
        }
        if (renameKind(e.kind)) continue;
        Facts& f = files[e.name];
        if (e.kind == kSizeEntry && !f.sized) {
            f.sized = true;
            f.size = e.off;
        } else if (e.kind == kImageEntry && e.length > 0) {
            f.images.emplace_back(e.off, e.off + e.length);
        }
    }
    for (auto& [name, f] : files) {
        struct stat st {};
        if (::fstatat(AT_FDCWD, (dir + "/" + name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
        if (!S_ISREG(st.st_mode)) return "keine gewöhnliche Datei: "_cp + name;
        if (st.st_nlink > 1 && !stillItsBackup(p, dir, name, st)) return "Datei mit mehreren Namen: " + name;
        const uint64_t now = sizeNow(dir + "/" + name, static_cast<uint64_t>(st.st_size));
        const uint64_t limit = f.sized ? f.size : now;
        for (auto [a, b] : f.images)
            if (b > limit) return "Abbild über das Ende der Datei hinaus: "_cp + name;
        if (!f.sized || f.size <= now) continue;
        std::sort(f.images.begin(), f.images.end());
        uint64_t covered = now;
        for (auto [a, b] : f.images)
            if (a <= covered) covered = std::max(covered, b);
        if (covered < f.size) return "Dateigröße über das Ende der Datei und ihrer Abbilder hinaus: "_cp + name;
    }
    return {};
}

// Puts the entry `e` (a size or a before-image) back onto a file known by its size and its
// first bytes (up to `window`), as the rollback would. false: the journal is shorter than
// its entries.
bool putBack(const Parsed::Entry& e, std::string& head, uint64_t& size, WindowReader& r, uint64_t window) {
    if (e.kind == kSizeEntry) {
        size = e.off;
        if (head.size() > size) head.resize(static_cast<size_t>(size));
    } else if (e.kind == kImageEntry && e.length > 0) {
        if (e.off < window) {
            const size_t n = static_cast<size_t>(std::min(e.off + e.length, window) - e.off);
            const char* bytes = r.at(e.at, n);
            if (!bytes) return false;
            if (head.size() < e.off + n) head.resize(static_cast<size_t>(e.off + n), '\0');
            std::memcpy(head.data() + e.off, bytes, n);
        }
        size = std::max(size, e.off + e.length);
    }
    return true;
}

// The size and first bytes (up to `window`) of the file `name` in `dir`, not following a link;
// false when it is not there or no regular file.
bool readHead(const std::string& dir, const std::string& name, uint64_t window, std::string& head, uint64_t& size) {
    const int fd = ::open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    head.assign(static_cast<size_t>(window), '\0');
    const ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, head.data(), head.size(), 0) : -1;
    ::close(fd);
    if (got < 0) return false;
    head.resize(static_cast<size_t>(got));
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// What is wrong with the files the journal says its save made by a rename, or nothing. The
// rollback removes such a file, so it must be the save's own: the entry is the first of its
// name (a file that was there before the save is recorded as replaced, never as made), and
// the file, as the rollback leaves it just before removing it (the journal's later entries of
// it put back), carries the mark the entry recorded. A later rename of the same name in the
// save has put the file under that rename's backup.
std::string madeFilesProblem(const Parsed& p, const std::string& dir, WindowReader& r, uint64_t nonce) {
    const auto& all = p.entries;
    for (size_t i = 0; i < all.size(); ++i) {
        const Parsed::Entry& made = all[i];
        if (made.kind != kCreatedEntry) continue;
        for (size_t k = 0; k < i; ++k)
            if (all[k].name == made.name) return "Datei war vor der Speicherung da: "_cp + made.name;
        size_t next = i + 1;
        while (next < all.size() && !(renameKind(all[next].kind) && all[next].name == made.name)) ++next;
        std::string at = made.name;
        if (next < all.size() && all[next].kind == kReplacedEntry) {
            struct stat named {}, old {};
            const bool hasName = ::fstatat(AT_FDCWD, (dir + "/" + made.name).c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
            if (::fstatat(AT_FDCWD, (dir + "/" + all[next].bytes).c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                !(hasName && named.st_dev == old.st_dev && named.st_ino == old.st_ino))
                at = all[next].bytes;
        }
        struct stat st {};
        if (::fstatat(AT_FDCWD, (dir + "/" + at).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // nothing to remove
        std::string head;
        uint64_t size = 0;
        if (!readHead(dir, at, kMarkedBytes, head, size)) return "keine gewöhnliche Datei: "_cp + made.name;
        for (size_t k = next; k-- > i + 1;)
            if (all[k].name == made.name && !putBack(all[k], head, size, r, kMarkedBytes))
                return "Protokoll kürzer als seine Einträge"_cp;
        head.resize(static_cast<size_t>(std::min(size, kMarkedBytes)), '\0');
        if (madeFileMark(nonce, size, head) != made.off)
            return "Datei nicht von der Speicherung angelegt: "_cp + made.name;
    }
    return {};
}

enum class DataKind { table, memo, index };

DataKind kindOf(const std::string& name) {
    switch (name.back()) {
        case 'f': case 'F': return DataKind::table;
        case 't': case 'T': return DataKind::memo;
        default: return DataKind::index;
    }
}

// What an open of a table with this header and size would find wrong, or nothing.
std::string tableHeaderProblem(const std::string& head, uint64_t size, const std::string& name) {
    uint8_t fixed[32] = {};
    std::memcpy(fixed, head.data(), std::min<size_t>(head.size(), sizeof fixed));
    try {
        DbfStructure s = DbfStructure::parseFixed(fixed, size, name);
        if (head.size() < s.headerLen()) return "Dateikopf unvollständig"_cp;
        s.parseFields(std::string_view(head).substr(0, s.headerLen()), name);
    } catch (const RtError& e) {
        return e.info().description;
    }
    return {};
}

// What keeps the file with this header from being a table of the engine's (a version byte,
// lengths and field descriptors an open accepts), or nothing; its record count and size
// are no matter here (a save that died may have left them apart).
std::string tableKindProblem(const std::string& head, const std::string& name) {
    uint8_t fixed[32] = {};
    std::memcpy(fixed, head.data(), std::min<size_t>(head.size(), sizeof fixed));
    if (head.size() < sizeof fixed) return "Dateikopf unvollständig"_cp;
    try {
        DbfStructure s = DbfStructure::parseFixed(fixed, std::numeric_limits<uint64_t>::max(), name);
        if (head.size() < s.headerLen()) return "Dateikopf unvollständig"_cp;
        s.parseFields(std::string_view(head).substr(0, s.headerLen()), name);
    } catch (const RtError& e) {
        return e.info().description;
    }
    return {};
}

// What is wrong with the size of a memo or index file, whatever it holds, or nothing: below
// its header, or (an index) no whole number of pages. A memo file's size need not lie on a
// block: a memo's last block is written only as far as its text.
std::string sizeProblem(DataKind kind, uint64_t size) {
    if (kind == DataKind::memo && size < MemoFile::kBlock) return "Dateikopf unvollständig"_cp;
    if (kind == DataKind::index && size < kNtxPage) return "Dateikopf unvollständig"_cp;
    if (kind == DataKind::index && size % kNtxPage != 0) return "Größe keine ganze Zahl von Seiten"_cp;
    return {};
}

// What an append to a memo file with this header and size would find wrong, or nothing.
std::string memoHeaderProblem(const std::string& head, uint64_t size) {
    if (!sizeProblem(DataKind::memo, size).empty() || head.size() < 4) return "Dateikopf unvollständig"_cp;
    const uint64_t next = static_cast<uint64_t>(getLe(head.data(), 4));
    if (next > MemoFile::endBlock(size) + MemoFile::kSlackBlocks) return "nächster freier Block hinter dem Dateiende"_cp;
    return {};
}

// What an open of an index with this header and size would find wrong, or nothing: its pages
// are whole, its root page within it.
std::string indexHeaderProblem(const std::string& head, uint64_t size, const std::string& name) {
    if (std::string why = sizeProblem(DataKind::index, size); !why.empty()) return why;
    if (head.size() < kNtxPage) return "Dateikopf unvollständig"_cp;
    try {
        NtxHeader::parse(reinterpret_cast<const uint8_t*>(head.data()), size, name);
    } catch (const RtError& e) {
        return e.info().description;
    }
    return {};
}

std::string headerProblem(DataKind kind, const std::string& head, uint64_t size, const std::string& name) {
    switch (kind) {
        case DataKind::table: return tableHeaderProblem(head, size, name);
        case DataKind::memo: return memoHeaderProblem(head, size);
        case DataKind::index: return indexHeaderProblem(head, size, name);
    }
    return {};
}

// True when the file `name` in `dir` holds a byte other than 0 in [from, to).
bool holdsData(const std::string& dir, const std::string& name, uint64_t from, uint64_t to) {
    const int fd = ::open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    std::string buf(kChunk, '\0');
    bool data = false;
    for (uint64_t at = from; at < to && !data;) {
        const ssize_t got = ::pread(fd, buf.data(), static_cast<size_t>(std::min<uint64_t>(kChunk, to - at)), static_cast<off_t>(at));
        if (got <= 0) break;
        data = std::any_of(buf.begin(), buf.begin() + got, [](char c) { return c != 0; });
        at += static_cast<uint64_t>(got);
    }
    ::close(fd);
    return data;
}

// What a memo file cut back to `size`, with the header `head`, loses of its memos: every
// block below its next free block is in use (the last one up to its memo's end mark), and
// only the bytes a save appended lie past the size it recorded (at most the rest of the last
// memo's block, which the save did not write, lies between, and holds nothing).
// `sizeNow`: the file's size before the rollback.
std::string memosCutProblem(const std::string& dir, const std::string& file, const std::string& head, uint64_t size,
                            uint64_t sizeNow) {
    if (head.size() < 4) return "Dateikopf unvollständig"_cp;
    const uint64_t next = static_cast<uint64_t>(getLe(head.data(), 4));
    const uint64_t inUse = std::min(sizeNow, next * MemoFile::kBlock);
    if (size < inUse && holdsData(dir, file, size, inUse)) return "Memos hinter der Dateigröße"_cp;
    return {};
}

// The table, memo and index files as the journal leaves them: each one whose size or header
// an entry changes gets its header read as it is now, the entries put back onto it (last to
// first, as the rollback does) and the result checked as an open would check it; a memo file
// also must keep the memos below its next free block. Only the entries before a file's first
// rename are about the file the rollback leaves under its name (the old file that rename put
// aside, or the file itself when there is none). A file that is damaged already is no concern
// of the journal's.
std::string dataFilesProblem(const Parsed& p, const std::string& dir, WindowReader& r) {
    constexpr uint64_t kHead = 65536;  // the longest header a table can have
    std::map<std::string, std::vector<const Parsed::Entry*>> before;  // per file, in journal order
    std::map<std::string, std::string> renamedFrom;                   // "": made by the save
    for (const auto& e : p.entries) {
        if (renameKind(e.kind)) {
            renamedFrom.emplace(e.name, e.kind == kReplacedEntry ? e.bytes : std::string());
            continue;
        }
        if (!renamedFrom.count(e.name)) before[e.name].push_back(&e);
    }
    for (const auto& [name, entries] : before) {
        if (std::none_of(entries.begin(), entries.end(), [&](const Parsed::Entry* e) {
                return e->kind == kSizeEntry || (e->kind == kImageEntry && e->length > 0 && e->off < kHead);
            }))
            continue;
        std::string file = name;
        if (auto it = renamedFrom.find(name); it != renamedFrom.end()) {
            if (it->second.empty()) continue;  // removed by the rollback
            struct stat st {};
            if (::fstatat(AT_FDCWD, (dir + "/" + it->second).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) file = it->second;
        }
        const DataKind kind = kindOf(name);
        std::string head;
        uint64_t size = 0;
        if (!readHead(dir, file, kHead, head, size)) continue;  // gone: nothing is put back
        const bool soundNow = headerProblem(kind, head, size, name).empty();
        const uint64_t sizeNow = size;
        const bool cut = std::any_of(entries.begin(), entries.end(),
                                     [&](const Parsed::Entry* e) { return e->kind == kSizeEntry && e->off < sizeNow; });
        // Only a table of the engine's is ever cut: a file of another kind under a table's
        // name (the help texts are plain text) is no concern of any save.
        if (cut && kind == DataKind::table)
            if (std::string why = tableKindProblem(head, name); !why.empty())
                return "Datei ist keine Tabelle (" + why + "), nicht gekürzt: " + name;
        if (!soundNow && !cut && kind == DataKind::table) continue;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (!putBack(**it, head, size, r, kHead)) return "Protokoll kürzer als seine Einträge"_cp;
        // A size the journal puts back is held to the file's header and pages when the file's
        // size is sound now, whatever it holds; the header to its size when the whole file is
        // sound now or the journal cuts it (what a cut leaves must be a sound file of its
        // kind, also where a save that died left the header ahead of the file's end).
        std::string why = size != sizeNow && sizeProblem(kind, sizeNow).empty() ? sizeProblem(kind, size) : std::string();
        if (why.empty() && (soundNow || cut)) why = headerProblem(kind, head, size, name);
        if (why.empty() && (soundNow || cut) && kind == DataKind::memo) why = memosCutProblem(dir, file, head, size, sizeNow);
        if (!why.empty()) {
            const char* what = kind == DataKind::table ? "Tabelle" : kind == DataKind::memo ? "Memodatei" : "Indexdatei";
            return std::string(what) + " danach unbrauchbar (" + why + "): " + name;
        }
    }
    return {};
}

Parsed damaged(Parsed p, std::string problem) {
    p.verdict = Verdict::damaged;
    p.problem = std::move(problem);
    p.entries.clear();
    p.source.reset();
    return p;
}

}  // namespace

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
    auto* p = static_cast<const Bytef*>(data);
    // zlib takes lengths as uInt: very large buffers go in parts.
    while (n > 0) {
        const uInt part = static_cast<uInt>(std::min<size_t>(n, size_t(1) << 30));
        crc = static_cast<uint32_t>(::crc32(crc, p, part));
        p += part;
        n -= part;
    }
    return crc;
}

void putLe(std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string encodeHeader(uint64_t nonce, uint64_t created, const std::string& description,
                         const std::string& workstation) {
    std::string h(kMagic, sizeof kMagic);
    putLe(h, kVersion, 4);
    putLe(h, nonce, 8);
    putLe(h, created, 8);
    putLe(h, description.size(), 2);
    h += description;
    putLe(h, workstation.size(), 2);
    h += workstation;
    putLe(h, crc32(0, h.data(), h.size()), 4);
    return h;
}

std::string encodeEntry(uint64_t nonce, uint8_t kind, const std::string& name, uint64_t off,
                        const std::string& bytes) {
    std::string e;
    e.push_back(static_cast<char>(kind));
    putLe(e, name.size(), 2);
    e += name;
    putLe(e, off, 8);
    putLe(e, bytes.size(), 4);
    e += bytes;
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    putLe(e, crc32(crc32(0, nonceBytes.data(), nonceBytes.size()), e.data(), e.size()), 4);
    return e;
}

uint64_t madeFileMark(uint64_t nonce, uint64_t size, const std::string& firstBytes) {
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    const uint32_t c = crc32(crc32(0, nonceBytes.data(), nonceBytes.size()), firstBytes.data(), firstBytes.size());
    return uint64_t(c) << 32 | (size & 0xFFFFFFFFu);
}

uint64_t madeFileMark(uint64_t nonce, const FileHandle& f) {
    const uint64_t size = f.diskSize();
    std::string first(static_cast<size_t>(std::min(size, kMarkedBytes)), '\0');
    first.resize(f.readDisk(0, first.data(), first.size()));
    return madeFileMark(nonce, size, first);
}

bool isDataFileName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return name.size() > 4 && isTableFileName(name);
}

Parsed parse(const FileHandle& f, const std::string& dir) {
    Parsed p;
    p.verdict = Verdict::committed;
    WindowReader r(f);
    if (r.size() == 0) return p;  // made, nothing written yet
    const char* magic = r.at(0, sizeof kMagic);
    if (magic && std::all_of(magic, magic + sizeof kMagic, [](char c) { return c == 0; })) return p;
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return damaged(p, "Kennung fehlt");
    // Header: magic, version, nonce, created, description, workstation, checksum.
    const char* fixed = r.at(8, 4 + 8 + 8 + 2);
    if (!fixed || getLe(fixed, 4) != kVersion) return damaged(p, "Kopf unvollständig oder unbekannte Version");
    const uint64_t nonce = getLe(fixed + 4, 8);
    p.created = getLe(fixed + 12, 8);
    const size_t descLen = static_cast<size_t>(getLe(fixed + 20, 2));
    const char* desc = r.at(30, descLen + 2);
    if (!desc) return damaged(p, "Kopf unvollständig");
    p.description.assign(desc, descLen);
    const size_t wsLen = static_cast<size_t>(getLe(desc + descLen, 2));
    const uint64_t headerEnd = 30 + descLen + 2 + wsLen;
    const char* crc = r.at(headerEnd, 4);
    if (!crc || r.crc(0, 0, headerEnd) != static_cast<uint32_t>(getLe(crc, 4)))
        return damaged(p, "Prüfsumme des Kopfes falsch"_cp);
    p.verdict = Verdict::apply;

    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    const uint32_t seed = crc32(0, nonceBytes.data(), nonceBytes.size());
    for (uint64_t pos = headerEnd + 4; pos < r.size();) {
        Head h;
        const Read got = readEntry(r, pos, seed, false, h);
        if (got != Read::sound) {
            bool unsure = false;
            if (soundEntryAfter(r, pos, seed, unsure))
                return damaged(p, "Eintrag mit falscher Prüfsumme vor gültigen Einträgen"_cp);
            if (unsure) return damaged(p, "Ende nach einem fehlerhaften Eintrag nicht prüfbar"_cp);
            break;  // torn: written when the process died, its range untouched
        }
        Parsed::Entry e;
        e.kind = h.kind;
        e.name = h.name;
        e.off = h.off;
        e.length = h.length;
        e.at = h.bytesAt;
        if (h.kind == kReplacedEntry && h.length <= kMaxName) {
            const char* b = r.at(h.bytesAt, static_cast<size_t>(h.length));
            if (b) e.bytes.assign(b, static_cast<size_t>(h.length));
        }
        if (std::string why = entryProblem(h, e.bytes, f.path()); !why.empty()) return damaged(p, why);
        p.entries.push_back(std::move(e));
        pos = h.end;
    }
    if (std::string why = filesProblem(p, dir); !why.empty()) return damaged(p, why);
    if (std::string why = madeFilesProblem(p, dir, r, nonce); !why.empty()) return damaged(p, why);
    if (std::string why = dataFilesProblem(p, dir, r); !why.empty()) return damaged(p, why);
    p.source = std::make_shared<FileHandle>(f.reopen());
    return p;
}

std::vector<Parsed::Entry> parseEntries(const std::string& s, size_t pos, uint64_t nonce) {
    std::vector<Parsed::Entry> entries;
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    const uint32_t seed = crc32(0, nonceBytes.data(), nonceBytes.size());
    while (pos + 3 <= s.size()) {
        const size_t start = pos;
        Parsed::Entry e;
        e.kind = static_cast<uint8_t>(s[pos]);
        const size_t nameLen = static_cast<size_t>(getLe(s.data() + pos + 1, 2));
        pos += 3;
        if (pos + nameLen + 12 > s.size()) break;
        e.name = s.substr(pos, nameLen);
        pos += nameLen;
        e.off = getLe(s.data() + pos, 8);
        e.length = getLe(s.data() + pos + 8, 4);
        pos += 12;
        if (pos + e.length + 4 > s.size()) break;
        e.bytes = s.substr(pos, static_cast<size_t>(e.length));
        pos += static_cast<size_t>(e.length);
        const uint32_t c = static_cast<uint32_t>(getLe(s.data() + pos, 4));
        pos += 4;
        if (e.kind < kSizeEntry || e.kind > kReplacedEntry || c != crc32(seed, s.data() + start, pos - 4 - start))
            break;  // torn: written when the process died, its range untouched
        entries.push_back(std::move(e));
    }
    return entries;
}

void copyImage(const Parsed& p, const Parsed::Entry& e, FileHandle& to) {
    if (e.length == 0) return;
    if (!p.source || !e.bytes.empty()) {
        to.writeAll(e.off, e.bytes.data(), e.bytes.size());
        return;
    }
    std::string buf;
    for (uint64_t done = 0; done < e.length;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, e.length - done));
        buf.resize(n);
        if (p.source->readDisk(e.at + done, buf.data(), n) != n)
            fail(EG_READ, 1010, "Protokoll kürzer als beim Prüfen"_cp, p.source->path());
        to.writeAll(e.off + done, buf.data(), n);
        done += n;
    }
}

FileHandle openNamedFile(const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name;
    if (!isDataFileName(name)) fail(EG_OPEN, 1001, "Kein gültiger Dateiname"_cp, path, 0, "open");
    return FileHandle::openExact(path, true, true);
}

std::string keepAside(const std::string& journalPath) {
    namespace fs = std::filesystem;
    const std::string dir = fs::path(journalPath).parent_path().string();
    std::string aside;
    for (int n = 1;; ++n) {
        aside = dir + "/" + keptAsideName(journalPath, n);
        // Never over an older journal kept aside.
        const int err = nameWithoutReplacing(journalPath, aside);
        if (err == 0) break;
        if (err != EEXIST || n > 1000) failErrno(EG_WRITE, 1011, "Protokoll kann nicht beiseitegelegt werden", journalPath, err);
    }
    // Its backups follow it: they hold the old files it names.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
        size_t n = 0;
        if (isBackupOf(e.path().filename().string(), journalPath, &n)) ::rename(e.path().c_str(), backupName(aside, n).c_str());
    }
    ::unlink(journalPath.c_str());
    syncDirectoryOf(aside);
    return aside;
}

}  // namespace zev::rdd::jformat

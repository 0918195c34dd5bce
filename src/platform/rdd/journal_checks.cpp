#include "platform/rdd/journal_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "platform/base/cp850.h"
#include "platform/rdd/dbf_structure.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/lock_probe.h"
#include "platform/rdd/memo_layout.h"
#include "platform/rdd/ntx_header.h"
#include "platform/rt/error.h"

namespace zev::rdd::jformat {

using namespace zev::literals;

namespace {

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
    if (ofdLock(fd, F_RDLCK, lockoff::kOpen, 1)) ofdLock(fd, F_UNLCK, lockoff::kOpen, 1);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return end < 0 ? cached : static_cast<uint64_t>(end);
}

// What is wrong with the files the entries name, as they are now, or nothing. A file named
// is a regular file (no link, no device). A before-image lies below the file's recorded size
// (without one: below its size now), and a recorded size beyond the file's end is covered by
// before-images: no save records more, so a journal never grows a file by more than the
// bytes it carries.
std::string sizesProblem(const Parsed& p, const std::string& dir) {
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

constexpr uint64_t kHead = 65536;  // the longest header a table can have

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
    if (head.size() < 32) return "Dateikopf unvollständig"_cp;
    return tableHeaderProblem(head, std::numeric_limits<uint64_t>::max(), name);
}

// What is wrong with the size of a memo or index file, whatever it holds, or nothing: below
// its header, or (an index) no whole number of pages. A memo file's size need not lie on a
// block: a memo's last block is written only as far as its text.
std::string sizeProblem(DataKind kind, uint64_t size) {
    if (kind == DataKind::memo && size < memolayout::kBlock) return "Dateikopf unvollständig"_cp;
    if (kind == DataKind::index && size < kNtxPage) return "Dateikopf unvollständig"_cp;
    if (kind == DataKind::index && size % kNtxPage != 0) return "Größe keine ganze Zahl von Seiten"_cp;
    return {};
}

// What keeps a memo file with this header and size from being one of the engine's, or
// nothing: its header holds nothing but the next free block, which lies no further beyond
// the file's end than a writer reserves (a text's first bytes lie far beyond it).
std::string memoKindProblem(const std::string& head, uint64_t size) {
    if (head.size() < 4) return "Dateikopf unvollständig"_cp;
    const uint64_t next = static_cast<uint64_t>(getLe(head.data(), 4));
    if (next > memolayout::endBlock(size) + memolayout::kSlackBlocks) return "nächster freier Block hinter dem Dateiende"_cp;
    return {};
}

// What an append to a memo file with this header and size would find wrong, or nothing.
std::string memoHeaderProblem(const std::string& head, uint64_t size) {
    if (!sizeProblem(DataKind::memo, size).empty()) return "Dateikopf unvollständig"_cp;
    return memoKindProblem(head, size);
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

// What keeps the file with this header page from being an index of the engine's (a key and
// its page geometry an open accepts), or nothing; the counter, the root page and the free
// list, which a save updates, are no matter here, nor is the file's size.
std::string indexKindProblem(const std::string& head, const std::string& name) {
    if (head.size() < kNtxPage) return "Dateikopf unvollständig"_cp;
    std::string page = head.substr(0, kNtxPage);
    putU32(reinterpret_cast<uint8_t*>(page.data()) + 4, kNtxPage);  // the root on the first page
    return indexHeaderProblem(page, kMaxFileSize, name);  // whole pages, beyond any root
}

const char* kindName(DataKind kind) {
    switch (kind) {
        case DataKind::table: return "Tabelle";
        case DataKind::memo: return "Memodatei";
        case DataKind::index: return "Indexdatei";
    }
    return "";
}

// What keeps the file from being a table, memo or index of the engine's, or nothing: judged
// by what no save changes (a table's header now but its record count, an index's header page
// now but its root and free list), and a memo file, whose header holds only the next free
// block a save updates, by that block now or as the journal puts it back.
std::string kindProblem(DataKind kind, const std::string& headNow, uint64_t sizeNow, const std::string& headLeft,
                        uint64_t sizeLeft, const std::string& name) {
    switch (kind) {
        case DataKind::table: return tableKindProblem(headNow, name);
        case DataKind::index: return indexKindProblem(headNow, name);
        case DataKind::memo: {
            std::string why = memoKindProblem(headNow, sizeNow);
            return why.empty() || memoKindProblem(headLeft, sizeLeft).empty() ? std::string() : why;
        }
    }
    return {};
}

// The journal's problem with a file that is no table, memo or index of the engine's.
std::string notTheEngines(DataKind kind, const std::string& why, const std::string& name) {
    return "Datei ist keine " + std::string(kindName(kind)) + " (" + why + "), nichts zurückgeschrieben: "_cp + name;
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
    std::string buf(WindowReader::kChunk, '\0');
    bool data = false;
    for (uint64_t at = from; at < to && !data;) {
        const ssize_t got = ::pread(fd, buf.data(), static_cast<size_t>(std::min<uint64_t>(WindowReader::kChunk, to - at)), static_cast<off_t>(at));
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
    const uint64_t inUse = std::min(sizeNow, next * memolayout::kBlock);
    if (size < inUse && holdsData(dir, file, size, inUse)) return "Memos hinter der Dateigröße"_cp;
    return {};
}

// The table, memo and index files as the journal leaves them: each one an entry writes or
// cuts gets its header read as it is now, the entries put back onto it (last to first, as the
// rollback does), its kind checked (a file that is no table, memo or index of the engine's
// gets nothing, kindProblem) and the result checked as an open would check it; a memo file
// also must keep the memos below its next free block. Only the entries before a file's first
// rename are about the file the rollback leaves under its name (the old file that rename put
// aside, or the file itself when there is none). A file of the engine's that is damaged
// already is no concern of the journal's.
std::string dataFilesProblem(const Parsed& p, const std::string& dir, WindowReader& r) {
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
                return e->kind == kSizeEntry || (e->kind == kImageEntry && e->length > 0);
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
        const std::string headNow = head;
        const uint64_t sizeNow = size;
        const bool cut = std::any_of(entries.begin(), entries.end(),
                                     [&](const Parsed::Entry* e) { return e->kind == kSizeEntry && e->off < sizeNow; });
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (!putBack(**it, head, size, r, kHead)) return "Protokoll kürzer als seine Einträge"_cp;
        // Only a file of the engine's is ever written or cut: one of another kind under its
        // name (the help texts are plain text under a table's name) is no concern of any save.
        if (std::string why = kindProblem(kind, headNow, sizeNow, head, size, name); !why.empty())
            return notTheEngines(kind, why, name);
        if (!soundNow && !cut && kind == DataKind::table) continue;
        // A size the journal puts back is held to the file's header and pages when the file's
        // size is sound now, whatever it holds; the header to its size when the whole file is
        // sound now or the journal cuts it (what a cut leaves must be a sound file of its
        // kind, also where a save that died left the header ahead of the file's end).
        std::string why = size != sizeNow && sizeProblem(kind, sizeNow).empty() ? sizeProblem(kind, size) : std::string();
        if (why.empty() && (soundNow || cut)) why = headerProblem(kind, head, size, name);
        if (why.empty() && (soundNow || cut) && kind == DataKind::memo) why = memosCutProblem(dir, file, head, size, sizeNow);
        if (!why.empty()) return std::string(kindName(kind)) + " danach unbrauchbar (" + why + "): " + name;
    }
    return {};
}

// What is wrong with the files the rollback takes away, or nothing: the file under a name the
// save's last rename of it put there is removed with the save, or its old file is renamed
// back over it, so it is a table, memo or index of the engine's by what it holds (as the
// entries after that rename leave it), never a file of another kind under such a name. A
// rename never made, or undone already, takes nothing away.
std::string renamedFilesProblem(const Parsed& p, const std::string& dir, WindowReader& r) {
    const auto& all = p.entries;
    std::map<std::string, size_t> last;
    for (size_t i = 0; i < all.size(); ++i)
        if (renameKind(all[i].kind)) last[all[i].name] = i;
    for (const auto& [name, i] : last) {
        struct stat named {}, old {};
        if (::fstatat(AT_FDCWD, (dir + "/" + name).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (all[i].kind == kReplacedEntry &&
            (::fstatat(AT_FDCWD, (dir + "/" + all[i].bytes).c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
             (named.st_dev == old.st_dev && named.st_ino == old.st_ino)))
            continue;
        std::string head;
        uint64_t size = 0;
        if (!readHead(dir, name, kHead, head, size)) return "keine gewöhnliche Datei: "_cp + name;
        const std::string headNow = head;
        const uint64_t sizeNow = size;
        for (size_t k = all.size(); k-- > i + 1;)
            if (all[k].name == name && !putBack(all[k], head, size, r, kHead)) return "Protokoll kürzer als seine Einträge"_cp;
        const DataKind kind = kindOf(name);
        if (std::string why = kindProblem(kind, headNow, sizeNow, head, size, name); !why.empty())
            return notTheEngines(kind, why, name);
    }
    return {};
}

}  // namespace

std::string entryProblem(const Parsed::Entry& e, const std::string& journalPath) {
    if (!isDataFileName(e.name)) return "Dateiname nicht zulässig: "_cp + e.name.substr(0, kMaxName);
    switch (e.kind) {
        case kSizeEntry:
            if (e.off > kMaxFileSize || e.length != 0) return "Dateigröße außerhalb der Grenzen: "_cp + e.name;
            break;
        case kImageEntry:
            if (e.off > kMaxFileSize || e.off + e.length > kMaxFileSize)
                return "Bereich außerhalb der Grenzen: "_cp + e.name;
            break;
        case kCreatedEntry:
            if (e.length != 0) return "Umbenennung fehlerhaft: " + e.name;
            break;
        case kReplacedEntry:
            if (!isBackupOf(e.bytes, journalPath)) return "Umbenennung fehlerhaft: " + e.name;
            break;
    }
    return {};
}


std::string filesProblem(const Parsed& p, const std::string& dir, WindowReader& r, uint64_t nonce) {
    if (std::string why = sizesProblem(p, dir); !why.empty()) return why;
    if (std::string why = madeFilesProblem(p, dir, r, nonce); !why.empty()) return why;
    if (std::string why = renamedFilesProblem(p, dir, r); !why.empty()) return why;
    return dataFilesProblem(p, dir, r);
}

}  // namespace zev::rdd::jformat

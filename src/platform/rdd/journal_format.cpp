#include "platform/rdd/journal_format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/cp850.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_naming.h"
#include "platform/rdd/journal_checks.h"
#include "platform/rdd/journal_names.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd::jformat {

using namespace zev::literals;

namespace {

constexpr size_t kEntryFixed = 1 + 2 + 8 + 4;  // kind, name length, offset, length
// Past a bad entry the rest of the journal is searched for a sound one (damage) up to here;
// a longer rest that holds none cannot be told from damage and counts as such.
constexpr uint64_t kScanLimit = uint64_t(256) << 20;
constexpr size_t kChunk = WindowReader::kChunk;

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

Parsed damaged(Parsed p, std::string problem) {
    p.verdict = Verdict::damaged;
    p.problem = std::move(problem);
    p.entries.clear();
    p.source.reset();
    return p;
}

}  // namespace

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
    if (!fixed || getLe(fixed, 4) != kVersion) return damaged(p, "Kopf unvollständig oder unbekannte Version"_cp);
    const uint64_t nonce = getLe(fixed + 4, 8);
    p.created = getLe(fixed + 12, 8);
    const size_t descLen = static_cast<size_t>(getLe(fixed + 20, 2));
    const char* desc = r.at(30, descLen + 2);
    if (!desc) return damaged(p, "Kopf unvollständig"_cp);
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
        if (std::string why = entryProblem(e, f.path()); !why.empty()) return damaged(p, why);
        p.entries.push_back(std::move(e));
        pos = h.end;
    }
    if (std::string why = filesProblem(p, dir, r, nonce); !why.empty()) return damaged(p, why);
    p.source = std::make_shared<FileHandle>(f.reopen());
    return p;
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

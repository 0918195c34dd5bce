// The journal's per-file bookkeeping: what a save changed of each file, the sizes and
// before-images it takes, and the names the journal gives the files.
#include "platform/base/cp850.h"
#include "platform/rdd/journal_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd::jrnl {

using namespace zev::literals;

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

}  // namespace zev::rdd::jrnl

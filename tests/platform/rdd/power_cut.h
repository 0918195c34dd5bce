// A power cut, modelled in a child process through the engine's file-operation hook: at the
// k-th write the working directory is made what a disk could hold after the power went.
//  - A file's content is durable only as far as it was synced. Until then each block of it
//    (512 bytes or 4 KiB) may hold any of the contents it had since its last sync: the
//    writeback wrote some blocks, a part of a write, an older write and not a newer one. Its
//    size may be any it had since then too; a block past what the version it comes from held
//    reads zeros.
//  - A directory's entries (names made, renamed, linked, unlinked) are durable only once the
//    directory is synced; until then the directory may hold any of the entry lists it had
//    since (the disk keeps its metadata changes in order), as noted at every file operation
//    and before every rename (rename_hook.h).
// A pattern picks, for the directory, every file's size and every block, which of those
// versions survives: the oldest, the newest, the middle one, or a mixture block by block and
// file by file.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rdd/journal.h"
#include "rdd_test_util.h"
#include "rename_hook.h"

namespace zev::rdd::test {

class PowerCut {
public:
    // The survivors' rule: which of n versions (0 the durable one, n-1 the newest) a thing
    // keeps; `i` numbers the things of a kind (the blocks of a file, the files).
    enum class Pick { oldest, newest, middle, alternate, otherAlternate, cycle };
    struct Pattern {
        const char* name;
        Pick directory, size, blocks;
        size_t block;  // bytes in a block
    };
    static const std::vector<Pattern>& patterns() {
        static const std::vector<Pattern> all = {
            {"nothing unsynced survives", Pick::oldest, Pick::oldest, Pick::oldest, 4096},
            {"every file whole or lost, the others' entries kept", Pick::newest, Pick::alternate, Pick::alternate, 4096},
            {"the other files whole or lost, no entry kept", Pick::oldest, Pick::otherAlternate, Pick::otherAlternate,
             4096},
            {"4 KiB pages torn, entries kept", Pick::newest, Pick::newest, Pick::alternate, 4096},
            {"512-byte sectors torn, sizes old, half the entries", Pick::middle, Pick::oldest, Pick::otherAlternate, 512},
            {"every block, size and entry list half way", Pick::middle, Pick::middle, Pick::middle, 512},
            {"sectors from every version in turn", Pick::newest, Pick::newest, Pick::cycle, 512},
        };
        return all;
    }

    // The operations the power is cut at: every write, and every directory sync (whatever
    // was written before it, the directory's new entries not yet durable).
    static bool cutsAt(FileOp op) { return op == FileOp::write || op == FileOp::syncDirectory; }

    // At the operation `at` of those (counting from 1) the model cuts the power in the
    // current directory and ends the process (exit code 99). `fault` (when given) answers
    // every operation before: a failure the save meets on its way.
    PowerCut(long at, const Pattern& pattern, FileOpHook fault = {})
        : at_(at), pattern_(pattern), fault_(std::move(fault)) {
        char buf[4096];
        dir_ = ::getcwd(buf, sizeof buf) ? buf : ".";
    }
    ~PowerCut() {
        setRenameHook({});
        for (auto& [ino, f] : files_) ::close(f.fd);
    }
    void install() {
        // Each rename is a change of the directory of its own: the entries are noted before
        // every one, so a cut may keep some renames and lose the ones after them.
        setRenameHook([this](const char*, const char*) {
            std::lock_guard lock(mutex_);
            observe();
        });
        setFileOpHook([this](const std::string& path, FileOp op) {
            std::lock_guard lock(mutex_);
            observe();
            if (cutsAt(op) && ++seen_ == at_) cut();
            const int verdict = fault_ ? fault_(path, op) : 0;
            if (verdict == 0 && op == FileOp::syncDirectory && sameFile(path, dir_)) keepNewest(listings_);
            struct stat st {};
            if (verdict == 0 && op == FileOp::sync && ::stat(path.c_str(), &st) == 0 && files_.count(st.st_ino))
                keepNewest(files_[st.st_ino].versions);
            return verdict;
        });
    }

private:
    using Listing = std::map<std::string, ino_t>;
    struct File {
        int fd;  // kept open: the file's content is read even when no name leads to it any more
        std::vector<std::string> versions;
    };

    template <class T>
    static void keepNewest(std::vector<T>& versions) {
        versions.erase(versions.begin(), versions.end() - 1);
    }
    static bool sameFile(const std::string& a, const std::string& b) {
        struct stat sa {}, sb {};
        return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino &&
               sa.st_dev == sb.st_dev;
    }
    static std::string contentOf(int fd) {
        std::string s;
        char buf[65536];
        for (off_t off = 0;;) {
            const ssize_t r = ::pread(fd, buf, sizeof buf, off);
            if (r <= 0) return s;
            s.append(buf, static_cast<size_t>(r));
            off += r;
        }
    }
    static size_t pick(Pick p, size_t n, size_t i) {
        switch (p) {
            case Pick::oldest: return 0;
            case Pick::newest: return n - 1;
            case Pick::middle: return n / 2;
            case Pick::alternate: return i % 2 ? n - 1 : 0;
            case Pick::otherAlternate: return i % 2 ? 0 : n - 1;
            case Pick::cycle: return i % n;
        }
        return 0;
    }

    // Notes the directory's entries and every file's content as they are now.
    void observe() {
        Listing now;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (dirent* e = ::readdir(d)) {
                struct stat st {};
                const std::string name = e->d_name;
                if (::lstat((dir_ + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                now[name] = st.st_ino;
                if (files_.count(st.st_ino)) continue;
                const int fd = ::open((dir_ + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) files_[st.st_ino] = File{fd, {contentOf(fd)}};
            }
            ::closedir(d);
        }
        if (listings_.empty() || listings_.back() != now) listings_.push_back(std::move(now));
        for (auto& [ino, f] : files_) {
            std::string c = contentOf(f.fd);
            if (c != f.versions.back()) f.versions.push_back(std::move(c));
        }
    }

    // What survives of one file.
    std::string survivor(const File& f, size_t index) const {
        const auto& v = f.versions;
        std::string out = v[pick(pattern_.size, v.size(), index)];
        for (size_t b = 0; b * pattern_.block < out.size(); ++b) {
            const std::string& from = v[pick(pattern_.blocks, v.size(), b + index)];
            const size_t at = b * pattern_.block, n = std::min(pattern_.block, out.size() - at);
            std::string piece = at < from.size() ? from.substr(at, n) : std::string();
            piece.resize(n, '\0');
            out.replace(at, n, piece);
        }
        return out;
    }

    [[noreturn]] void cut() {
        observe();
        const Listing& kept = listings_[pick(pattern_.directory, listings_.size(), 0)];
        for (const auto& [name, ino] : listings_.back()) ::unlink((dir_ + "/" + name).c_str());
        std::map<ino_t, std::string> made;  // a file's first name: its other names are links to it
        size_t index = 0;
        for (const auto& [name, ino] : kept) {
            const std::string path = dir_ + "/" + name;
            auto first = made.find(ino);
            if (first != made.end()) {
                if (::link(first->second.c_str(), path.c_str()) != 0) std::abort();
                continue;
            }
            writeFile(path, survivor(files_.at(ino), index++));
            made[ino] = path;
        }
        ::_exit(99);
    }

    std::mutex mutex_;
    std::string dir_;
    long at_, seen_ = 0;
    Pattern pattern_;
    FileOpHook fault_;
    std::map<ino_t, File> files_;
    std::vector<Listing> listings_;  // since the directory's last sync; the first is durable
};

}  // namespace zev::rdd::test

// The floor beside a timed change of the tables: what the change must do at the least, no
// more. Taken from one run of the change itself: the blocks of the table, index and memo
// files it changed (compared block by block, before and after) and the files it synced
// (the engine's file-operation hook). Replayed, the floor writes those bytes at their
// places (a file the change grew is cut back first, so the replay grows it again) and syncs
// those files, together as the engine syncs them; no journal, no index search, and locks
// only on shared files (one on each file written, see replay).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "platform/rdd/journal.h"

namespace zev::bench {

class Floor {
public:
    // `files`: the table, index and memo files the change may write.
    explicit Floor(const std::vector<std::string>& files = {}) : discovering_(files.empty()) {
        for (const std::string& f : files) add(f);
    }
    ~Floor() {
        for (auto& [f, fd] : fds_)
            if (fd >= 0) ::close(fd);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    // Runs the change once and takes what it did; answers its milliseconds.
    double capture(const std::function<void()>& change) {
        begin();
        const auto t0 = Clock::now();
        change();
        const double took = ms(t0, Clock::now());
        end();
        return took;
    }
    // The same in two steps, around a change made elsewhere (a key the scripted user presses).
    // Without files given, the first change only tells which files it writes (no journal's)
    // and the next ones are taken.
    void begin() {
        before_.clear();
        for (const std::string& f : files_) before_[f] = content(f);
        synced_.clear();
        rdd::setFileOpHook([this](const std::string& path, rdd::FileOp op) {
            const std::string name = baseName(path);
            if (op == rdd::FileOp::sync && fds_.count(name)) synced_.insert(name);
            if (op == rdd::FileOp::write && !rdd::isJournalName(path) && !fds_.count(name)) found_.insert(name);
            return 0;
        });
    }
    void end() {
        rdd::setFileOpHook({});
        writes_.clear();
        for (const std::string& f : files_) {
            const std::string after = content(f);
            const std::string& was = before_[f];
            File w{f, was.size(), after.size(), {}};
            for (size_t at = 0; at < after.size(); at += kBlock) {
                const size_t n = std::min(kBlock, after.size() - at);
                if (at + n <= was.size() && after.compare(at, n, was, at, n) == 0) continue;
                if (!w.blocks.empty() && w.blocks.back().first + w.blocks.back().second.size() == at)
                    w.blocks.back().second += after.substr(at, n);
                else
                    w.blocks.emplace_back(at, after.substr(at, n));
            }
            w.sync = synced_.count(f) > 0;
            if (!w.blocks.empty() || w.sync || w.oldSize != w.newSize) writes_.push_back(std::move(w));
        }
        before_.clear();
        if (discovering_) {
            for (const std::string& f : found_) add(f);
            found_.clear();
        }
    }
    // True once a change was taken: replay() does something.
    bool taken() const { return !writes_.empty(); }

    // Does it again; answers its milliseconds (a file grown is cut back first, untimed).
    // `shared`: as a change of shared files must, each file written is locked first and the
    // blocks to be written are read fresh under that lock; the locks go after the syncs.
    double replay(bool shared = false) {
        for (const File& w : writes_)
            if (w.newSize > w.oldSize) [[maybe_unused]] int r = ::ftruncate(fds_[w.path], static_cast<off_t>(w.oldSize));
        const auto t0 = Clock::now();
        std::vector<int> sync;
        std::string fresh;
        for (const File& w : writes_) {
            const int fd = fds_[w.path];
            if (shared) {
                lock(fd, F_WRLCK);
                for (const auto& [off, bytes] : w.blocks) {
                    fresh.resize(bytes.size());
                    [[maybe_unused]] ssize_t r = ::pread(fd, fresh.data(), fresh.size(), static_cast<off_t>(off));
                }
            }
            for (const auto& [off, bytes] : w.blocks)
                [[maybe_unused]] ssize_t r = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(off));
            if (w.newSize < w.oldSize) [[maybe_unused]] int r = ::ftruncate(fd, static_cast<off_t>(w.newSize));
            if (w.sync) sync.push_back(fd);
        }
        std::vector<std::thread> threads;
        for (size_t i = 1; i < sync.size(); ++i) threads.emplace_back([fd = sync[i]] { ::fdatasync(fd); });
        if (!sync.empty()) ::fdatasync(sync.front());
        for (std::thread& t : threads) t.join();
        if (shared)
            for (const File& w : writes_) lock(fds_[w.path], F_UNLCK);
        return ms(t0, Clock::now());
    }

    // "3 files, 14 KiB, 2 synced"
    std::string text() const {
        size_t bytes = 0, synced = 0;
        for (const File& w : writes_) {
            for (const auto& [off, b] : w.blocks) bytes += b.size();
            synced += w.sync;
        }
        char t[96];
        std::snprintf(t, sizeof t, "%zu files, %.1f KiB, %zu synced", writes_.size(), bytes / 1024.0, synced);
        return t;
    }

private:
    static constexpr size_t kBlock = 512;
    struct File {
        std::string path;
        size_t oldSize, newSize;
        std::vector<std::pair<size_t, std::string>> blocks;
        bool sync = false;
    };
    // A byte beyond the data that nothing else locks, as a record or header lock is taken.
    static void lock(int fd, short type) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = 1900000000;
        fl.l_len = 1;
        ::fcntl(fd, F_OFD_SETLKW, &fl);
    }
    static std::string baseName(const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::string content(const std::string& f) {
        std::string s;
        char buf[1 << 16];
        const int fd = fds_[f];
        for (off_t off = 0;;) {
            const ssize_t r = ::pread(fd, buf, sizeof buf, off);
            if (r <= 0) return s;
            s.append(buf, static_cast<size_t>(r));
            off += r;
        }
    }
    void add(const std::string& f) {
        const int fd = ::open(f.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return;
        files_.push_back(f);
        fds_[f] = fd;
    }
    bool discovering_;
    std::vector<std::string> files_;
    std::map<std::string, int> fds_;
    std::map<std::string, std::string> before_;
    std::set<std::string> synced_, found_;
    std::vector<File> writes_;
};

}  // namespace zev::bench

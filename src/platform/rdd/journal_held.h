// The changes a save holds in memory until it commits, over a file's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/rdd/file_handle.h"

namespace zev::rdd::jrnl {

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

}  // namespace zev::rdd::jrnl

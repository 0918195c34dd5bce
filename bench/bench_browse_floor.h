// The floor beside a browse of rows in index order: the reads a browse must make at the
// least, found from the files themselves, not from what the engine did. Set up (untimed), it
// walks the NTX index from a key as a soft seek does and notes the index pages the rows come
// from and the rows' record numbers. Replayed, it reads each of those pages once; on a table
// of its own (local mode) the rows' records in as few reads as they lie together; on shared
// tables each row's record by itself as it is shown (another workstation may have changed it).
// No guard of a shared read is made: no lock, no look at the index header or a file's size,
// no look for journals (what those cost is the engine's calls made again, bench_calls.h).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"

namespace zev::bench {

class BrowseFloor {
public:
    // `table`, `index`: the files; `key`: what the browse seeks (a prefix of the index key);
    // `rows`: how many rows it shows.
    BrowseFloor(const std::string& table, const std::string& index, const std::string& key, int rows)
        : dbf_(::open(table.c_str(), O_RDONLY | O_CLOEXEC)), ntx_(::open(index.c_str(), O_RDONLY | O_CLOEXEC)),
          key_(key), rows_(rows) {
        unsigned char h[32] = {};
        if (::pread(dbf_, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) return;
        headerSize_ = h[8] | h[9] << 8;
        recordSize_ = h[10] | h[11] << 8;
        unsigned char n[24] = {};
        if (::pread(ntx_, n, sizeof n, 0) != static_cast<ssize_t>(sizeof n)) return;
        keySize_ = n[14] | n[15] << 8;
        std::set<uint32_t> seen;
        visit(u32(n + 4), true, seen);
        const std::set<uint32_t> sorted(records_.begin(), records_.end());
        for (uint32_t recno : sorted) {
            const off_t at = off_t(headerSize_ + size_t(recno - 1) * recordSize_);
            if (!runs_.empty() && runs_.back().first + off_t(runs_.back().second) == at)
                runs_.back().second += recordSize_;
            else
                runs_.emplace_back(at, recordSize_);
        }
    }
    ~BrowseFloor() {
        if (dbf_ >= 0) ::close(dbf_);
        if (ntx_ >= 0) ::close(ntx_);
    }
    BrowseFloor(const BrowseFloor&) = delete;
    BrowseFloor& operator=(const BrowseFloor&) = delete;

    // Reads what the browse needs; answers its milliseconds.
    double replay(bool shared) {
        std::vector<char> page(kPage), record(recordSize_);
        const auto t0 = Clock::now();
        for (uint32_t off : pages_) [[maybe_unused]] ssize_t r = ::pread(ntx_, page.data(), kPage, off);
        if (!shared) {
            std::vector<char> run;
            for (const auto& [off, n] : runs_) {
                run.resize(n);
                [[maybe_unused]] ssize_t r = ::pread(dbf_, run.data(), n, off);
            }
            return ms(t0, Clock::now());
        }
        for (uint32_t recno : records_)
            [[maybe_unused]] ssize_t r =
                ::pread(dbf_, record.data(), recordSize_, headerSize_ + off_t(recno - 1) * recordSize_);
        return ms(t0, Clock::now());
    }

    // "14 index pages once each, 1000 records in 3 runs" (shared: "..., 1000 records each by itself")
    std::string text(bool shared) const {
        char t[128];
        if (shared)
            std::snprintf(t, sizeof t, "%zu index pages once each, %zu records each by itself", pages_.size(),
                          records_.size());
        else
            std::snprintf(t, sizeof t, "%zu index pages once each, %zu records in %zu runs", pages_.size(),
                          records_.size(), runs_.size());
        return t;
    }

private:
    static constexpr size_t kPage = 1024;

    static uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
    static uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

    // In order from the page at `off`: the entries of its children and its own, from the
    // first not below the key while `seeking`; true once the rows are all found.
    bool visit(uint32_t off, bool seeking, std::set<uint32_t>& seen) {
        unsigned char p[kPage];
        if (off == 0 || !seen.insert(off).second || ::pread(ntx_, p, kPage, off) != static_cast<ssize_t>(kPage))
            return false;
        pages_.push_back(off);
        const unsigned n = u16(p);
        auto item = [&](unsigned i) { return p + u16(p + 2 + 2 * i); };
        unsigned start = 0;
        if (seeking)
            while (start < n && std::memcmp(item(start) + 8, key_.data(), std::min(key_.size(), keySize_)) < 0) ++start;
        for (unsigned i = start; i <= n; ++i) {
            if (visit(u32(item(i)), seeking && i == start, seen)) return true;
            if (i == n) break;
            records_.push_back(u32(item(i) + 4));
            if (records_.size() >= static_cast<size_t>(rows_)) return true;
        }
        return false;
    }

    int dbf_, ntx_;
    std::string key_;
    int rows_;
    size_t headerSize_ = 0, recordSize_ = 0, keySize_ = 0;
    std::vector<uint32_t> pages_, records_;
    std::vector<std::pair<off_t, size_t>> runs_;  // the records as they lie together: where, bytes
};

}  // namespace zev::bench

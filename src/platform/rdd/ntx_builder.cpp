#include "platform/rdd/ntx_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/file_names.h"
#include "platform/rdd/journal.h"
#include "platform/rdd/ntx_page.h"
#include "platform/rt/error.h"
#include "platform/rt/read_only.h"

namespace zev::rdd {

namespace {

using SortItem = NtxSortItem;

uint64_t prefixOf(const char* key, size_t keySize, size_t from) {
    if constexpr (std::endian::native == std::endian::little) {
        if (from + 8 <= keySize) {
            uint64_t v;
            std::memcpy(&v, key + from, 8);
            return __builtin_bswap64(v);
        }
    }
    uint64_t v = 0;
    for (size_t i = from; i < from + 8; ++i) v = (v << 8) | (i < keySize ? static_cast<uint8_t>(key[i]) : 0);
    return v;
}

void unprefix(uint64_t v, char* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(v >> (56 - 8 * i));
}

// Sorts input that is mostly in order already (the records of a table that grows in key
// order, a few added out of turn) in about one pass: the items that continue the ascending
// run stay in place, the few others are sorted apart and merged in from the back. Gives
// up, leaving `v` in some order, as soon as more than a sixteenth is out of turn.
template <class Item, class Less>
bool sortNearlySorted(BuildVector<Item>& v, BuildVector<Item>& spare, Less less) {
    const size_t n = v.size(), most = n / 16;
    spare.clear();
    spare.reserve(most + 1);
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (kept == 0 || !less(v[i], v[kept - 1])) {
            v[kept++] = v[i];
            continue;
        }
        spare.push_back(v[i]);
        if (spare.size() > most) {
            std::copy(v.begin() + static_cast<ptrdiff_t>(i) + 1, v.end(), v.begin() + static_cast<ptrdiff_t>(kept));
            std::copy(spare.begin(), spare.end(), v.end() - static_cast<ptrdiff_t>(spare.size()));
            return false;
        }
    }
    std::sort(spare.begin(), spare.end(), less);
    size_t out = n, a = kept, b = spare.size();
    while (b > 0) {
        if (a > 0 && less(spare[b - 1], v[a - 1]))
            v[--out] = v[--a];
        else
            v[--out] = spare[--b];
    }
    return true;
}

// Sorts large inputs in parallel parts, then merges pairs of sorted runs in parallel from
// `v` into `spare` and back until one run is left; the result ends in `v`.
template <class Item, class Less>
void parallelSort(BuildVector<Item>& v, BuildVector<Item>& spare, Less less) {
    size_t parts = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    if (v.size() < 200000 || parts < 2) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    std::vector<size_t> runs;
    for (size_t i = 0; i <= parts; ++i) runs.push_back(v.size() * i / parts);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < parts; ++i)
        threads.emplace_back([&, i] { std::sort(v.begin() + runs[i], v.begin() + runs[i + 1], less); });
    for (auto& t : threads) t.join();
    spare.resize(v.size());
    Item* from = v.data();
    Item* to = spare.data();
    while (runs.size() > 2) {
        std::vector<size_t> merged;
        threads.clear();
        const size_t count = runs.size() - 1;
        for (size_t k = 0; k < count; k += 2) {
            const size_t lo = runs[k], mid = runs[k + 1], hi = k + 1 < count ? runs[k + 2] : mid;
            merged.push_back(lo);
            threads.emplace_back([=] { std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less); });
        }
        merged.push_back(runs.back());
        for (auto& t : threads) t.join();
        std::swap(from, to);
        runs = std::move(merged);
    }
    if (from != v.data()) v.swap(spare);
}

// Appends pages sequentially through a large buffer; page 0 (the header) is written last,
// by finish(). Given the file in place, the pages are only compared with it while they come
// out the same: the new file is made, with the pages so far, at the first difference, and not
// at all when every byte is the same (every start re-indexes, and mostly to the same files).
class PageWriter {
public:
    PageWriter(const std::string& path, std::optional<FileHandle> inPlace) : path_(path), same_(std::move(inPlace)) {
        buf_.reserve(kFlush + kNtxPage);
        if (!same_) out_.emplace(FileHandle::createTemp(path_));
    }
    uint32_t put(const NtxPage& p) {
        uint32_t off = next_;
        buf_.insert(buf_.end(), p.data(), p.data() + kNtxPage);
        next_ += kNtxPage;
        if (buf_.size() >= kFlush) flush();
        return off;
    }
    void flush() {
        if (same_ && !matches(written_, buf_.data(), buf_.size())) diverge();
        if (out_) {
            out_->writeAll(written_, buf_.data(), buf_.size());
            out_->startWriteback(written_, buf_.size());
        }
        written_ += buf_.size();
        buf_.clear();
    }
    // Writes the header (page 0, the rest of it zeros); the new file, or nothing when the
    // file in place holds the same bytes.
    std::optional<FileHandle> finish(const std::string& head) {
        flush();
        if (same_) {
            std::vector<uint8_t> page(kNtxPage, 0);
            std::memcpy(page.data(), head.data(), std::min<size_t>(head.size(), kNtxPage));
            if (same_->size() == written_ && matches(0, page.data(), page.size())) return std::nullopt;
            diverge();
        }
        out_->writeAll(0, head.data(), head.size());
        return std::move(out_);
    }

private:
    static constexpr size_t kFlush = 1 << 20;

    bool matches(uint64_t off, const uint8_t* data, size_t n) {
        if (same_->size() < off + n) return false;
        cmp_.resize(n);
        if (same_->readSome(off, cmp_.data(), n) != n) return false;
        return std::memcmp(cmp_.data(), data, n) == 0;
    }
    // The new file, with the pages that came out as in the file in place.
    void diverge() {
        out_.emplace(FileHandle::createTemp(path_));
        for (uint64_t off = kNtxPage; off < written_;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kFlush, written_ - off));
            cmp_.resize(n);
            same_->readExact(off, cmp_.data(), n);
            out_->writeAll(off, cmp_.data(), n);
            off += n;
        }
        same_.reset();
    }

    std::string path_;
    std::optional<FileHandle> same_;  // the file in place, while every page matches it
    std::optional<FileHandle> out_;
    std::vector<uint8_t> buf_, cmp_;
    uint64_t written_ = kNtxPage;
    uint32_t next_ = kNtxPage;
};

}  // namespace

// Builds the subtree of height h over sorted entries [lo, hi) and returns its page offset.
// Children are written before their parent, so the file is written front to back.
class NtxBuilder::TreeWriter {
public:
    TreeWriter(const NtxHeader& h, const BuildVector<char>& keys, const BuildVector<SortItem>& items,
               PageWriter& out)
        : h_(h), keys_(keys), items_(items), out_(out), key_(h.keySize, ' ') {}

    uint32_t build(size_t lo, size_t hi, int height) {
        NtxPage p(h_);
        p.init();
        size_t n = hi - lo;
        if (height == 1) {
            for (size_t i = 0; i < n; ++i) put(p, static_cast<int>(i), 0, lo + i);
            return out_.put(p);
        }
        // Fewest children that can hold the keys; the keys spread evenly over them.
        uint64_t sub = capacity(height - 1);
        size_t children = std::max<size_t>(static_cast<size_t>((n + 1 + sub) / (sub + 1)), 2);
        size_t inChildren = n - (children - 1);
        size_t pos = lo;
        for (size_t c = 0; c < children; ++c) {
            size_t take = inChildren / children + (c < inChildren % children ? 1 : 0);
            uint32_t child = build(pos, pos + take, height - 1);
            pos += take;
            if (c + 1 < children)
                put(p, static_cast<int>(c), child, pos++);
            else
                p.setChild(static_cast<int>(c), child);
        }
        return out_.put(p);
    }

    // Keys a tree of height h holds at most: (M+1)^h - 1, saturated.
    uint64_t capacity(int height) const {
        uint64_t c = 1;
        for (int i = 0; i < height; ++i) {
            if (c > (uint64_t(1) << 40)) return uint64_t(1) << 50;
            c *= h_.maxItems + 1u;
        }
        return c - 1;
    }

private:
    void put(NtxPage& p, int i, uint32_t child, size_t sorted) {
        const SortItem& it = items_[sorted];
        const char* key;
        if (h_.keySize <= 16) {
            unprefix(it.a, key_.data(), std::min<size_t>(8, h_.keySize));
            if (h_.keySize > 8) unprefix(it.b, key_.data() + 8, h_.keySize - 8u);
            key = key_.data();
        } else {
            key = keys_.data() + size_t(it.idx) * h_.keySize;
        }
        p.insertAt(i, child, it.recno, key);
    }

    const NtxHeader& h_;
    const BuildVector<char>& keys_;
    const BuildVector<SortItem>& items_;
    PageWriter& out_;
    std::string key_;
};

void NtxBuilder::reserve(size_t n) {
    items_.reserve(n);
    if (keySize_ > 16) keys_.reserve(n * keySize_);
}

void NtxBuilder::add(std::string_view key, uint32_t recno) {
    if (key.size() == keySize_) return addExact(key.data(), recno);
    padded_.assign(key.substr(0, keySize_));
    padded_.resize(keySize_, ' ');
    addExact(padded_.data(), recno);
}

void NtxBuilder::addExact(const char* key, uint32_t recno) {
    sorted_ = false;
    const auto idx = static_cast<uint32_t>(items_.size());
    items_.emplace_back(prefixOf(key, keySize_, 0), prefixOf(key, keySize_, 8), idx, recno);
    if (keySize_ > 16) keys_.insert(keys_.end(), key, key + keySize_);
}

void NtxBuilder::grow(size_t n) {
    sorted_ = false;
    items_.resize(items_.size() + n);
    if (keySize_ > 16) keys_.resize(keys_.size() + n * keySize_);
}

void NtxBuilder::putExact(size_t slot, const char* key, uint32_t recno) {
    items_[slot] = SortItem(prefixOf(key, keySize_, 0), prefixOf(key, keySize_, 8), static_cast<uint32_t>(slot), recno);
    if (keySize_ > 16) std::memcpy(keys_.data() + slot * keySize_, key, keySize_);
}

void NtxBuilder::sortKeys(NtxSortSpace& space) {
    sort(space);
    sorted_ = true;
}

void NtxBuilder::sort(NtxSortSpace& space) {
    const size_t rest = keySize_ > 16 ? keySize_ - 16u : 0;
    auto less = [&](const SortItem& x, const SortItem& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        if (rest) {
            int c = std::memcmp(keys_.data() + size_t(x.idx) * keySize_ + 16,
                                keys_.data() + size_t(y.idx) * keySize_ + 16, rest);
            if (c != 0) return c < 0;
        }
        return x.idx < y.idx;
    };
    // Items are told apart by their place as well, so every order is total and any sort
    // gives the same result.
    if (!sortNearlySorted(items_, space.spare, less)) parallelSort(items_, space.spare, less);
}

void NtxBuilder::write(const std::string& path, const NtxHeader& header) {
    FileHandle tmp = writeTemp(path, header);
    // Inside a transaction an existing index file takes the new content through the journal.
    if (journal::active() && findFile(path, ".ntx")) {
        FileHandle target = FileHandle::open(path, true);
        if (journal::replaceInPlace(tmp, target)) return;
    }
    tmp.sync();
    tmp.renameTo(path);
    syncDirectoryOf(path);
}

FileHandle NtxBuilder::writeTemp(const std::string& path, const NtxHeader& header, NtxSortSpace* space) {
    return *writePages(path, header, space, std::nullopt);
}

std::optional<FileHandle> NtxBuilder::writeTempUnlessSame(const std::string& path, const NtxHeader& header,
                                                          NtxSortSpace* space) {
    std::optional<FileHandle> inPlace;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        try {
            inPlace.emplace(FileHandle::open(path, false));
        } catch (const RtError&) {
            // an unreadable file is replaced
        }
    }
    return writePages(path, header, space, std::move(inPlace));
}

std::optional<FileHandle> NtxBuilder::writePages(const std::string& path, const NtxHeader& header,
                                                 NtxSortSpace* space, std::optional<FileHandle> inPlace) {
    requireChangesAllowed("index", path);
    NtxSortSpace own;
    if (!space) space = &own;
    if (!sorted_) sort(*space);
    BuildVector<SortItem>& items = items_;
    if (header.unique) {
        auto same = [&](const SortItem& x, const SortItem& y) {
            return x.a == y.a && x.b == y.b &&
                   (keySize_ <= 16 || std::memcmp(keys_.data() + size_t(x.idx) * keySize_,
                                                  keys_.data() + size_t(y.idx) * keySize_, keySize_) == 0);
        };
        items.erase(std::unique(items.begin(), items.end(), same), items.end());
    }
    PageWriter out(path, std::move(inPlace));
    TreeWriter tree(header, keys_, items, out);
    int height = 1;
    while (tree.capacity(height) < items.size()) ++height;
    NtxHeader h = header;
    h.root = tree.build(0, items.size(), height);
    h.freePage = 0;
    return out.finish(h.serialize());
}

}  // namespace zev::rdd

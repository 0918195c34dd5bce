#include "platform/base/cp850.h"
#include "platform/rdd/ntx_file.h"

#include <algorithm>
#include <cstring>

#include "platform/rdd/journal.h"
#include "platform/rdd/lock_offsets.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rdd/station_lock.h"
#include "platform/rdd/station_waits.h"
#include "platform/rt/read_only.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {
constexpr size_t kMaxDepth = 40;
constexpr size_t kCachePages = 32768;
constexpr int64_t kHeldChange = -2;  // mtimeNs_: this process's own change, not yet on disk

int compareKey(const char* entry, std::string_view key) {
    return std::memcmp(entry, key.data(), key.size());
}
}  // namespace

std::unique_ptr<NtxFile> NtxFile::open(const std::string& path, bool shared, bool readOnly) {
    std::unique_ptr<NtxFile> f(new NtxFile);
    f->file_ = FileHandle::open(path, !readOnly);
    f->shared_ = shared;
    f->readOnly_ = readOnly;
    f->file_.stat(f->fileSize_, f->mtimeNs_);
    uint8_t head[kNtxPage] = {};
    f->file_.readSome(0, head, sizeof head);
    f->h_ = NtxHeader::parse(head, f->fileSize_, path);
    return f;
}

NtxFile::~NtxFile() {
    try {
        if (!dirty_.empty() || headerDirty_) writeDirty();
    } catch (...) {
        // closing must not throw
    }
}

void NtxFile::corrupt(const std::string& what) const {
    fail(EG_CORRUPTION, 1012, "Indexdatei beschädigt: "_cp + what, file_.path());
}

void NtxFile::checkDepth(size_t depth) const {
    if (depth > kMaxDepth) corrupt("Seitenverweise bilden einen Kreis");
}

void NtxFile::lock() { lockAs(true); }

void NtxFile::lockToRead() { lockAs(false); }

// A read inside a change keeps the exclusive lock; a change inside a read takes it (the
// shared one becomes exclusive once no other reader holds it).
void NtxFile::lockAs(bool write) {
    const bool upgrade = lockDepth_ > 0 && write && !lockedToWrite_;
    if (lockDepth_++ > 0 && !upgrade) return;
    if (!upgrade && pages_.size() > kCachePages && dirty_.empty()) {
        pages_.clear();
        parentOf_.clear();
    }
    if (!shared_) return;
    try {
        lockWaitingForStation(file_, lockoff::kBase, 1, "Indexdatei", write);
    } catch (...) {
        --lockDepth_;
        throw;
    }
    if (upgrade) {
        lockedToWrite_ = true;
        return;  // nobody changed the file while this process read it
    }
    lockedToWrite_ = write;
    try {
        readHeaderFixed(true);
    } catch (...) {
        --lockDepth_;
        file_.unlock(lockoff::kBase, 1);
        throw;
    }
}

void NtxFile::unlock() {
    if (lockDepth_ == 0 || --lockDepth_ > 0) return;
    lockedToWrite_ = false;
    try {
        if (!dirty_.empty() || headerDirty_) writeDirty();
    } catch (...) {
        if (shared_) file_.unlock(lockoff::kBase, 1);
        throw;
    }
    if (shared_) file_.unlock(lockoff::kBase, 1);
}

void NtxFile::readHeaderFixed(bool compare) {
    uint8_t b[12];
    file_.readExact(0, b, sizeof b);
    uint16_t version = getU16(b + 2);
    uint32_t root = getU32(b + 4), freePage = getU32(b + 8);
    int64_t mtime = 0;
    uint64_t size = 0;
    file_.stat(size, mtime);
    const bool same = size == fileSize_ && (mtime == mtimeNs_ || mtimeNs_ == kHeldChange);
    fileSize_ = size;
    if (mtimeNs_ != kHeldChange || !journal::active() || !journal::changes(file_)) mtimeNs_ = mtime;
    if (compare && same && version == h_.version && root == h_.root && freePage == h_.freePage) return;
    if (root < kNtxPage || root % kNtxPage != 0 || root + kNtxPage > fileSize_) corrupt("Wurzelseite");
    h_.version = version;
    h_.root = root;
    h_.freePage = freePage;
    pages_.clear();
    treeChanged();
}

void NtxFile::treeChanged() {
    ++stamp_;
    parentOf_.clear();
}

uint32_t NtxFile::childOf(uint32_t off, int i) {
    uint32_t child = page(off).child(i);
    if (child == 0) return 0;
    if (child == h_.root) corrupt("Seite " + std::to_string(off) + " verweist auf die Wurzel");
    const uint64_t from = (uint64_t(off) << 16) | static_cast<uint16_t>(i);
    auto [it, fresh] = parentOf_.try_emplace(child, from);
    if (!fresh && it->second != from)
        corrupt("Seite " + std::to_string(child) + " mehrfach verwiesen");
    return child;
}

void NtxFile::markDirty(uint32_t off, int depth) {
    auto [it, fresh] = dirty_.try_emplace(off, depth);
    if (!fresh) it->second = std::max(it->second, depth);
}

// A change of more than one page (a split, a merge, a new root) of a shared index is all or
// nothing: outside a transaction it runs under a journal of its own, so a kill between its
// page writes never leaves half a split (the entries of half a page lost) for the other
// workstations to use. An exclusive index needs none: only this program uses it, and the
// next start builds the main tables' indexes afresh.
void NtxFile::writeDirty() {
    if (shared_ && file_.journaled() && (dirty_.size() > 1 || headerDirty_)) {
        if (journal::active()) {
            journal::needDurable();
        } else {
            try {
                journal::underImplicitJournal([&] { writeDirtyPages(); });
            } catch (...) {
                forgetUnwritten();
                throw;
            }
            file_.stat(fileSize_, mtimeNs_);  // the file as this update left it
            return;
        }
    }
    writeDirtyPages();
}

// Pages new to the file first (nothing on disk points at them yet), then the changed pages
// from the deepest up, so a parent never points at a page not yet written; the header last.
// Under a journal they are held until its commit, which journals their before-images.
void NtxFile::writeDirtyPages() {
    std::vector<std::pair<uint32_t, int>> order(dirty_.begin(), dirty_.end());
    auto isNew = [&](uint32_t off) { return off >= fileSize_; };
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (isNew(a.first) != isNew(b.first)) return isNew(a.first);
        if (!isNew(a.first) && a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
    try {
        for (const auto& [off, depth] : order) file_.writeAll(off, pages_.at(off).data(), kNtxPage);
        h_.version = static_cast<uint16_t>(h_.version + 1);
        uint8_t b[12];
        h_.serializeFixed(b);
        file_.writeAll(0, b, sizeof b);
    } catch (...) {
        forgetUnwritten();
        throw;
    }
    dirty_.clear();
    headerDirty_ = false;
    fileSize_ = std::max<uint64_t>(fileSize_, nextFree_);
    file_.stat(fileSize_, mtimeNs_);
    // Held by a transaction: the file's time changes when it commits, which is no change
    // of another workstation's.
    if (journal::active() && journal::changes(file_)) mtimeNs_ = kHeldChange;
}

void NtxFile::forgetCache() { forgetUnwritten(); }

// After a failed write the cached tree no longer matches the file: everything is read again.
void NtxFile::forgetUnwritten() {
    dirty_.clear();
    headerDirty_ = false;
    pages_.clear();
    nextFree_ = 0;
    mtimeNs_ = -1;
    treeChanged();
    try {
        readHeaderFixed(false);
    } catch (...) {
        // the next lock() reports it
    }
}

NtxPage& NtxFile::page(uint32_t off) {
    auto it = pages_.find(off);
    if (it != pages_.end()) return it->second;
    if (off < kNtxPage || off % kNtxPage != 0 || off + kNtxPage > std::max(fileSize_, nextFree_))
        corrupt("Seitenverweis " + std::to_string(off));
    NtxPage p(h_);
    if (file_.readSome(off, p.data(), kNtxPage) != kNtxPage) corrupt("Seite " + std::to_string(off));
    if (!p.valid()) corrupt("Seite " + std::to_string(off));
    return pages_.emplace(off, p).first->second;
}

NtxPage& NtxFile::newPage() {
    uint64_t end = std::max(fileSize_, nextFree_);
    end = (end + kNtxPage - 1) / kNtxPage * kNtxPage;
    if (end + kNtxPage > 0xFFFFFFFFull) fail(EG_LIMIT, 1012, "Indexdatei zu groß"_cp, file_.path());
    nextFree_ = end + kNtxPage;
    uint32_t off = static_cast<uint32_t>(end);
    NtxPage p(h_);
    p.init();
    markDirty(off, -1);  // new: written before any page that points at it
    return pages_.insert_or_assign(off, p).first->second;
}

int NtxFile::lowerIndex(const NtxPage& p, std::string_view key, bool after) const {
    int lo = 0, hi = p.count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = compareKey(p.key(mid), key);
        if (c < 0 || (after && c == 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Walks down from `off` to a leaf along the first (or last) child, pushing the path.
bool NtxFile::descend(NtxCursor& c, uint32_t off, bool rightmost) {
    for (;;) {
        checkDepth(c.path.size());
        int i = rightmost ? page(off).count() : 0;
        c.path.emplace_back(off, i);
        uint32_t child = childOf(off, i);
        if (child == 0) break;
        off = child;
    }
    if (rightmost) {
        --c.path.back().second;
        return climbBackward(c);
    }
    return climbForward(c);
}

// The path's last index may point past its page's entries: climb to the ancestor entry
// that comes next in order.
bool NtxFile::climbForward(NtxCursor& c) {
    while (!c.path.empty() && c.path.back().second >= page(c.path.back().first).count())
        c.path.pop_back();
    return !c.path.empty();
}

bool NtxFile::climbBackward(NtxCursor& c) {
    while (!c.path.empty() && c.path.back().second < 0) {
        c.path.pop_back();
        if (!c.path.empty()) --c.path.back().second;
    }
    return !c.path.empty();
}

bool NtxFile::first(NtxCursor& c) {
    c.path.clear();
    c.stamp = stamp_;
    return descend(c, h_.root, false);
}

bool NtxFile::last(NtxCursor& c) {
    c.path.clear();
    c.stamp = stamp_;
    return descend(c, h_.root, true);
}

bool NtxFile::next(NtxCursor& c) {
    if (c.path.empty()) return false;
    auto& [off, i] = c.path.back();
    uint32_t child = childOf(off, i + 1);
    ++i;
    if (child != 0) return descend(c, child, false);
    return climbForward(c);
}

bool NtxFile::prev(NtxCursor& c) {
    if (c.path.empty()) return false;
    auto& [off, i] = c.path.back();
    uint32_t child = childOf(off, i);
    if (child != 0) return descend(c, child, true);
    --i;
    return climbBackward(c);
}

template <class Pick>
void NtxFile::descend(NtxCursor& c, Pick pick) {
    c.path.clear();
    uint32_t off = h_.root;
    for (;;) {
        checkDepth(c.path.size());
        int i = pick(page(off));
        c.path.emplace_back(off, i);
        uint32_t child = childOf(off, i);
        if (child == 0) break;
        off = child;
    }
}

bool NtxFile::seek(NtxCursor& c, std::string_view key, bool after) {
    if (key.size() > h_.keySize) key = key.substr(0, h_.keySize);
    c.stamp = stamp_;
    descend(c, [&](const NtxPage& p) { return lowerIndex(p, key, after); });
    return climbForward(c);
}

bool NtxFile::seekPair(NtxCursor& c, std::string_view key, uint32_t recno) {
    c.stamp = stamp_;
    descend(c, [&](const NtxPage& p) {
        int lo = 0, hi = p.count();
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int cmp = compareKey(p.key(mid), key);
            if (cmp < 0 || (cmp == 0 && p.recno(mid) < recno))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    });
    return climbForward(c);
}

bool NtxFile::find(NtxCursor& c, std::string_view key, uint32_t recno) {
    // Equal keys are nearly always in record order: try where the pair belongs first.
    if (seekPair(c, key, recno) && this->recno(c) == recno && compareKey(this->key(c).data(), key) == 0)
        return true;
    for (bool ok = seek(c, key); ok; ok = next(c)) {
        if (compareKey(this->key(c).data(), key) != 0) return false;
        if (this->recno(c) == recno) return true;
    }
    return false;
}

uint32_t NtxFile::recno(const NtxCursor& c) {
    if (c.path.empty()) return 0;
    return page(c.path.back().first).recno(c.path.back().second);
}

std::string_view NtxFile::key(const NtxCursor& c) {
    if (c.path.empty()) return {};
    return page(c.path.back().first).keyView(c.path.back().second);
}

void NtxFile::insert(std::string_view key, uint32_t recno) {
    requireChangesAllowed("index", path());
    if (key.size() != h_.keySize) corrupt("Schlüssellänge"_cp);
    NtxCursor c;
    if (h_.unique && seek(c, key) && this->key(c) == key) return;
    descend(c, [&](const NtxPage& p) { return lowerIndex(p, key, true); });
    insertAt(c, c.path.size() - 1, c.path.back().second, 0, recno, std::string(key));
    treeChanged();
}

void NtxFile::insertAt(NtxCursor& c, size_t level, int i, uint32_t child, uint32_t recno,
                       std::string key) {
    for (;;) {
        uint32_t off = c.path[level].first;
        NtxPage& p = page(off);
        markDirty(off, static_cast<int>(level));
        if (p.count() < h_.maxItems) {
            p.insertAt(i, child, recno, key.data());
            return;
        }
        std::vector<NtxItem> all = p.items();
        uint32_t rightChild = all.back().child;
        all.pop_back();
        all.insert(all.begin() + i, NtxItem{child, recno, std::move(key)});
        size_t h = all.size() / 2;
        NtxPage& left = newPage();
        uint32_t leftOff = static_cast<uint32_t>(nextFree_ - kNtxPage);
        left.assign(all, 0, h, all[h].child);
        page(off).assign(all, h + 1, all.size(), rightChild);
        NtxItem median{leftOff, all[h].recno, std::move(all[h].key)};
        if (level == 0) {
            NtxPage& root = newPage();
            root.insertAt(0, median.child, median.recno, median.key.data());
            root.setChild(1, off);
            h_.root = static_cast<uint32_t>(nextFree_ - kNtxPage);
            headerDirty_ = true;
            return;
        }
        --level;
        i = c.path[level].second;
        child = median.child;
        recno = median.recno;
        key = std::move(median.key);
    }
}

bool NtxFile::remove(std::string_view key, uint32_t recno) {
    requireChangesAllowed("index", path());
    NtxCursor c;
    if (!find(c, key, recno)) return false;
    removeAtCursor(c);
    treeChanged();
    return true;
}

void NtxFile::removeAtCursor(NtxCursor& c) {
    auto [off, i] = c.path.back();
    uint32_t child = page(off).child(i);
    if (child != 0) {
        // Interior entry: take the in-order predecessor's place, then remove that from its leaf.
        size_t level = c.path.size();
        descend(c, child, true);
        if (c.path.size() <= level || !page(c.path.back().first).isLeaf()) corrupt("leere Blattseite");
        auto [leafOff, li] = c.path.back();
        const NtxPage& leaf = page(leafOff);
        std::string predKey(leaf.keyView(li));
        uint32_t predRec = leaf.recno(li);
        // The descent left the interior level's index at the pointer it followed (= i).
        page(off).setEntry(i, predRec, predKey.data());
        markDirty(off, static_cast<int>(level) - 1);
    }
    auto [leafOff, li] = c.path.back();
    page(leafOff).removeAt(li);
    markDirty(leafOff, static_cast<int>(c.path.size()) - 1);
    rebalance(c, c.path.size() - 1);
}

void NtxFile::rebalance(NtxCursor& c, size_t level) {
    while (level > 0 && page(c.path[level].first).count() < h_.halfPage) {
        auto [parentOff, pi] = c.path[level - 1];
        NtxPage& parent = page(parentOff);
        if (parent.count() == 0) break;
        int sep = pi > 0 ? pi - 1 : pi;
        uint32_t leftOff = parent.child(sep), rightOff = parent.child(sep + 1);
        std::vector<NtxItem> all = page(leftOff).items();
        uint32_t leftRight = all.back().child;
        all.pop_back();
        all.push_back({leftRight, parent.recno(sep), std::string(parent.keyView(sep))});
        std::vector<NtxItem> right = page(rightOff).items();
        uint32_t rightChild = right.back().child;
        right.pop_back();
        for (auto& it : right) all.push_back(std::move(it));
        markDirty(parentOff, static_cast<int>(level) - 1);
        markDirty(leftOff, static_cast<int>(level));
        if (all.size() <= h_.maxItems) {
            page(leftOff).assign(all, 0, all.size(), rightChild);
            parent.removeAt(sep);
            parent.setChild(sep, leftOff);
            --level;  // the right page is left unlinked; a rebuild reclaims it
            continue;
        }
        size_t k = all.size() / 2;
        page(leftOff).assign(all, 0, k, all[k].child);
        parent.setEntry(sep, all[k].recno, all[k].key.data());
        page(rightOff).assign(all, k + 1, all.size(), rightChild);
        markDirty(rightOff, static_cast<int>(level));
        break;
    }
    const NtxPage& root = page(h_.root);
    if (root.count() == 0 && root.child(0) != 0) {
        h_.root = root.child(0);
        headerDirty_ = true;
    }
}

double NtxFile::position(const NtxCursor& c) {
    double pos = 0, scale = 1;
    for (auto [off, i] : c.path) {
        int n = page(off).count();
        pos += scale * i / (n + 1);
        scale /= (n + 1);
    }
    return std::clamp(pos + scale / 2, 0.0, 1.0);
}

bool NtxFile::setPosition(NtxCursor& c, double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    c.path.clear();
    c.stamp = stamp_;
    uint32_t off = h_.root;
    for (;;) {
        checkDepth(c.path.size());
        const NtxPage& p = page(off);
        int n = p.count();
        int j = std::min(n, static_cast<int>(fraction * (n + 1)));
        fraction = std::clamp(fraction * (n + 1) - j, 0.0, 1.0);
        c.path.emplace_back(off, j);
        uint32_t child = childOf(off, j);
        if (child == 0) {
            if (j >= n && n > 0) c.path.back().second = n - 1;
            break;
        }
        off = child;
    }
    return climbForward(c);
}

std::vector<std::pair<std::string, uint32_t>> NtxFile::entries() {
    std::vector<std::pair<std::string, uint32_t>> out;
    int leafDepth = -1;
    collect(h_.root, 0, leafDepth, out);
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1].first > out[i].first) corrupt("Schlüssel nicht geordnet"_cp);
    return out;
}

void NtxFile::collect(uint32_t off, int depth, int& leafDepth,
                      std::vector<std::pair<std::string, uint32_t>>& out) {
    checkDepth(static_cast<size_t>(depth));
    const NtxPage& p = page(off);
    int n = p.count();
    bool leaf = p.child(0) == 0;
    if (leaf) {
        if (leafDepth >= 0 && leafDepth != depth) corrupt("Blätter in ungleicher Tiefe"_cp);
        leafDepth = depth;
    }
    for (int i = 0; i <= n; ++i) {
        uint32_t child = childOf(off, i);
        if ((child == 0) != leaf) corrupt("Seite " + std::to_string(off) + " gemischt");
        if (child) collect(child, depth + 1, leafDepth, out);
        if (i < n) out.emplace_back(std::string(page(off).keyView(i)), page(off).recno(i));
    }
}

}  // namespace zev::rdd

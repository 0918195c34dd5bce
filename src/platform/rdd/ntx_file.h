// An open NTX index file: a B-tree of (key, record number) entries in 1024-byte pages.
// Search, in-order walking, insert with page split, delete with merge/redistribution.
//
// Every operation runs between lock() and unlock(). In shared mode lock() takes the index
// lock (exclusively for a change, shared with other readers for a read: lockToRead) and compares the header's counter, root and free list with the cached ones: when
// another process changed the file all cached pages are dropped. unlock() writes the changed
// pages (new pages first, then the changed ones from the leaves up), then the header with
// the counter advanced; a killed writer never leaves a page pointing at one not written.
// Besides the counter, root and free list, lock() compares the file's size and modification
// time, so a counter that came round to the same value never hides another's change. stamp() changes whenever this object's
// view of the tree changes, which tells a cursor that it has to find its entry again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/ntx_header.h"
#include "platform/rdd/ntx_page.h"

namespace zev::rdd {

struct NtxCursor {
    std::vector<std::pair<uint32_t, int>> path;  // (page, index); the last one is the entry
    uint64_t stamp = 0;
    bool positioned() const { return !path.empty(); }
};

class NtxFile {
public:
    static std::unique_ptr<NtxFile> open(const std::string& path, bool shared, bool readOnly);
    ~NtxFile();

    const NtxHeader& header() const { return h_; }
    const std::string& path() const { return file_.path(); }
    uint64_t stamp() const { return stamp_; }
    bool shared() const { return shared_; }

    // A change: the index lock taken exclusively.
    void lock();
    // A read: the index lock shared with other readers (a lock taken already, for a change,
    // stays as it is).
    void lockToRead();
    void unlock();
    FileHandle& handle() { return file_; }

    bool first(NtxCursor& c);
    bool last(NtxCursor& c);
    bool next(NtxCursor& c);
    bool prev(NtxCursor& c);
    // First entry whose leading key.size() bytes are >= key (after: > key).
    bool seek(NtxCursor& c, std::string_view key, bool after = false);
    // The entry (key, recno) itself.
    bool find(NtxCursor& c, std::string_view key, uint32_t recno);
    uint32_t recno(const NtxCursor& c);
    std::string_view key(const NtxCursor& c);

    // key must be exactly keySize bytes. A unique index skips a key it already holds.
    void insert(std::string_view key, uint32_t recno);
    bool remove(std::string_view key, uint32_t recno);

    // Relative position of the cursor's entry in 0..1, and the reverse.
    double position(const NtxCursor& c);
    bool setPosition(NtxCursor& c, double fraction);

    // Drops every cached page, written or not, and reads the header again: after a rollback
    // put the file back.
    void forgetCache();

    // Every entry in order, read straight from the pages; checks that all leaves lie at one
    // depth and the keys are ordered (a damaged tree is an error naming the file).
    std::vector<std::pair<std::string, uint32_t>> entries();

private:
    NtxFile() = default;
    void lockAs(bool write);
    NtxPage& page(uint32_t off);
    NtxPage& newPage();
    // Marks a page for writing; `depth` is its distance from the root (new pages above the
    // root get -1), so children are written before their parents.
    void markDirty(uint32_t off, int depth);
    // Child pointer i of the page at `off`, checked: in a tree every page hangs below exactly
    // one (page, pointer), so a page reached from a second place is damage (cross-linked
    // pages could make a walk endless).
    uint32_t childOf(uint32_t off, int i);
    void treeChanged();
    void readHeaderFixed(bool compare);
    void writeDirty();
    void writeDirtyPages();
    void forgetUnwritten();
    bool seekPair(NtxCursor& c, std::string_view key, uint32_t recno);
    int lowerIndex(const NtxPage& p, std::string_view key, bool after) const;
    // Walks from the root to a leaf, taking on each page the position `pick` gives; the path
    // ends on the leaf position.
    template <class Pick>
    void descend(NtxCursor& c, Pick pick);
    bool descend(NtxCursor& c, uint32_t off, bool rightmost);
    bool climbForward(NtxCursor& c);
    bool climbBackward(NtxCursor& c);
    void insertAt(NtxCursor& c, size_t level, int i, uint32_t child, uint32_t recno, std::string key);
    void removeAtCursor(NtxCursor& c);
    void rebalance(NtxCursor& c, size_t level);
    void collect(uint32_t off, int depth, int& leafDepth,
                 std::vector<std::pair<std::string, uint32_t>>& out);
    [[noreturn]] void corrupt(const std::string& what) const;
    void checkDepth(size_t depth) const;

    FileHandle file_;
    NtxHeader h_;
    bool shared_ = false;
    bool readOnly_ = false;
    int lockDepth_ = 0;
    bool lockedToWrite_ = false;  // the index lock is held exclusively
    bool headerDirty_ = false;
    uint64_t stamp_ = 1;
    uint64_t nextFree_ = 0;  // where the next new page goes
    uint64_t fileSize_ = 0;
    std::unordered_map<uint32_t, NtxPage> pages_;
    std::unordered_map<uint32_t, int> dirty_;  // page -> depth
    int64_t mtimeNs_ = 0;  // the file's modification time when this object last saw it
    std::unordered_map<uint32_t, uint64_t> parentOf_;  // child page -> (parent page << 16 | pointer)
};

}  // namespace zev::rdd

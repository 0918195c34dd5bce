// One-pass index build: collect (key, record) pairs, sort them in memory, write the pages
// bottom-up in one sequential pass into a new file that is then renamed over the old one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/build_memory.h"
#include "platform/rdd/file_handle.h"
#include "platform/rdd/ntx_header.h"

namespace zev::rdd {

// Sort item: the first 16 key bytes as two big-endian numbers, so most comparisons need no
// memcmp and short keys are written without going back to the key store. Made without
// zeroing: every item is written before it is read.
struct NtxSortItem {
    NtxSortItem() {}
    NtxSortItem(uint64_t a_, uint64_t b_, uint32_t idx_, uint32_t recno_) : a(a_), b(b_), idx(idx_), recno(recno_) {}
    uint64_t a, b;
    uint32_t idx;
    uint32_t recno;
};

// Sort memory a series of builds shares (the index files of one table): the next build
// fills what the last one used instead of allocating and first touching fresh memory, which
// is most of the time a large sort takes.
struct NtxSortSpace {
    BuildVector<NtxSortItem> spare;
};

class NtxBuilder {
public:
    explicit NtxBuilder(uint16_t keySize) : keySize_(keySize) {}

    void reserve(size_t n);
    // Adds a key (padded with blanks or cut to the key size).
    void add(std::string_view key, uint32_t recno);
    // Adds a key of exactly the key size.
    void addExact(const char* key, uint32_t recno);
    size_t size() const { return items_.size(); }
    // Room for n more keys (within what reserve() made room for), each then put in its slot
    // by putExact(); several threads may fill different slots at once.
    void grow(size_t n);
    // Puts a key of exactly the key size into a slot made by grow(): the same as the
    // addExact() that would have given it this place.
    void putExact(size_t slot, const char* key, uint32_t recno);

    // Puts the keys in the order write() and writeTemp() need, ahead of them (several builds
    // can sort at the same time, each with a space of its own).
    void sortKeys(NtxSortSpace& space);

    // Sorts (equal keys in the order added, which is record order when records are added in
    // turn; a unique index keeps the first of equal keys) and writes
    // the index file. The header's sizes must match the builder's key size.
    void write(const std::string& path, const NtxHeader& header);
    // The same file written under a temporary name beside `path`, not yet synced: the caller
    // syncs it before renaming it into place (several builds sync together).
    // `space` is the sort memory to use and leave for the next build (null: memory of its own).
    // A builder writes one file (its keys are sorted in place).
    FileHandle writeTemp(const std::string& path, const NtxHeader& header, NtxSortSpace* space = nullptr);
    // The same, but nothing when the file at `path` already holds exactly these bytes (it is
    // read and compared instead of writing a copy of it).
    std::optional<FileHandle> writeTempUnlessSame(const std::string& path, const NtxHeader& header,
                                                  NtxSortSpace* space = nullptr);

private:
    class TreeWriter;
    // Puts the items in key order (equal keys in the order added).
    void sort(NtxSortSpace& space);
    std::optional<FileHandle> writePages(const std::string& path, const NtxHeader& header, NtxSortSpace* space,
                                         std::optional<FileHandle> inPlace);

    uint16_t keySize_;
    // One sort item per key, made as the key comes; the whole keys are kept beside them only
    // when they are longer than the items' 16 bytes.
    BuildVector<NtxSortItem> items_;
    BuildVector<char> keys_;
    std::string padded_;
    bool sorted_ = false;  // by sortKeys(), since the last key came
};

}  // namespace zev::rdd

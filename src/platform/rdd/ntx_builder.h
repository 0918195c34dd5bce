// One-pass index build: collect (key, record) pairs, sort them in memory, write the pages
// bottom-up in one sequential pass into a new file that is then renamed over the old one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/file_handle.h"
#include "platform/rdd/ntx_header.h"

namespace zev::rdd {

class NtxBuilder {
public:
    explicit NtxBuilder(uint16_t keySize) : keySize_(keySize) {}

    void reserve(size_t n);
    // Adds a key (padded with blanks or cut to the key size).
    void add(std::string_view key, uint32_t recno);
    size_t size() const { return recnos_.size(); }

    // Sorts (equal keys in the order added, which is record order when records are added in
    // turn; a unique index keeps the first of equal keys) and writes
    // the index file. The header's sizes must match the builder's key size.
    void write(const std::string& path, const NtxHeader& header);
    // The same file written under a temporary name beside `path`, not yet synced: the caller
    // syncs it before renaming it into place (several builds sync together).
    FileHandle writeTemp(const std::string& path, const NtxHeader& header);

private:
    struct SortItem;
    class TreeWriter;
    std::vector<SortItem> sorted() const;

    uint16_t keySize_;
    std::vector<char> keys_;
    std::vector<uint32_t> recnos_;
};

}  // namespace zev::rdd

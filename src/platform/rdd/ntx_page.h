// One 1024-byte page of an NTX index. Entries are reached through the page's offset table,
// so insert and remove rotate offsets instead of moving items. Entry count() is the pseudo
// entry whose child pointer is the right-most child.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/dbf_structure.h"
#include "platform/rdd/ntx_header.h"

namespace zev::rdd {

struct NtxItem {
    uint32_t child = 0;
    uint32_t recno = 0;
    std::string key;
};

class NtxPage {
public:
    NtxPage() = default;
    NtxPage(const NtxHeader& h) : maxItems_(h.maxItems), itemSize_(h.itemSize), keySize_(h.keySize) {}

    uint8_t* data() { return b_.data(); }
    const uint8_t* data() const { return b_.data(); }

    // A fresh empty page: offsets in slot order, every child pointer 0.
    void init();
    // Checks count and offsets so a damaged page can never make a read leave the page.
    bool valid() const;

    int count() const { return getU16(b_.data()); }
    bool isLeaf() const { return child(0) == 0; }
    uint32_t child(int i) const { return getU32(item(i)); }
    uint32_t recno(int i) const { return getU32(item(i) + 4); }
    const char* key(int i) const { return reinterpret_cast<const char*>(item(i) + 8); }
    std::string_view keyView(int i) const { return {key(i), keySize_}; }

    void setChild(int i, uint32_t c) { putU32(item(i), c); }
    void setEntry(int i, uint32_t recno, const char* key) {
        putU32(item(i) + 4, recno);
        std::memcpy(item(i) + 8, key, keySize_);
    }
    // Inserts an entry before entry i (count() < max items).
    void insertAt(int i, uint32_t child, uint32_t recno, const char* key);
    // Removes entry i with its child pointer; the entries behind move up.
    void removeAt(int i);

    // All entries plus the right-most child (as an item with recno 0 and no key).
    std::vector<NtxItem> items() const;
    // Rewrites the page from entries and the right-most child.
    void assign(const std::vector<NtxItem>& entries, size_t first, size_t last, uint32_t rightChild);

    int maxItems() const { return maxItems_; }

private:
    uint16_t offsetOf(int i) const { return getU16(b_.data() + 2 + 2 * i); }
    void setOffset(int i, uint16_t o) { putU16(b_.data() + 2 + 2 * i, o); }
    void setCount(int n) { putU16(b_.data(), static_cast<uint16_t>(n)); }
    uint8_t* item(int i) { return b_.data() + offsetOf(i); }
    const uint8_t* item(int i) const { return b_.data() + offsetOf(i); }

    std::array<uint8_t, kNtxPage> b_{};
    uint16_t maxItems_ = 0;
    uint16_t itemSize_ = 0;
    uint16_t keySize_ = 0;
};

}  // namespace zev::rdd

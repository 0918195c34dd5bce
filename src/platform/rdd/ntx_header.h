// Page 0 of an NTX index file and the page geometry derived from the key size.
#pragma once

#include <cstdint>
#include <string>

namespace zev::rdd {

constexpr uint32_t kNtxPage = 1024;

struct NtxHeader {
    uint16_t signature = 6;
    uint16_t version = 0;      // update counter, +1 per committed change
    uint32_t root = kNtxPage;  // byte offset of the root page
    uint32_t freePage = 0;
    uint16_t itemSize = 0;     // key size + 8
    uint16_t keySize = 0;
    uint16_t keyDec = 0;
    uint16_t maxItems = 0;
    uint16_t halfPage = 0;
    std::string expression;    // upper case, no alias
    bool unique = false;

    // A header for a new index with the derived sizes filled in.
    static NtxHeader make(uint16_t keySize, uint16_t keyDec, const std::string& expression,
                          bool unique);
    // Parses and checks page 0; a damaged or unsupported header is an error naming the file.
    static NtxHeader parse(const uint8_t* page, uint64_t fileSize, const std::string& fileName);
    // The 1024 bytes of page 0.
    std::string serialize() const;
    // The first 12 bytes (signature, counter, root, free list): what changes with each update.
    void serializeFixed(uint8_t* out12) const;

    uint32_t itemsStart() const { return 2u * (maxItems + 2u); }
};

// max_items for a key size (classic formula).
uint16_t ntxMaxItems(uint16_t keySize);

}  // namespace zev::rdd

// The DBF file header: version, record count and length, field descriptors. Parsing checks
// everything a damaged or foreign file could get wrong and names the file in the error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zev::rdd {

struct DbfField {
    std::string name;  // upper case, at most 10 characters
    char type = 'C';   // C N F D L M
    uint16_t len = 0;
    uint8_t dec = 0;
    uint32_t offset = 0;  // within the record; byte 0 is the deletion flag
};

class DbfStructure {
public:
    static constexpr uint8_t kPlain = 0x03;
    static constexpr uint8_t kWithMemo = 0x83;
    static constexpr uint8_t kCodePage850 = 0x02;

    // A new structure from field definitions (names upper-cased, offsets computed);
    // invalid definitions are an error naming `fileName`.
    static DbfStructure make(std::vector<DbfField> fields, const std::string& fileName);
    // Parses the first 32 bytes; the caller then reads headerLen() bytes and calls parseFields.
    static DbfStructure parseFixed(const uint8_t* head32, uint64_t fileSize,
                                   const std::string& fileName);
    void parseFields(std::string_view header, const std::string& fileName);

    // The whole header: 32 bytes, descriptors, 0x0D 0x00.
    std::string serialize() const;
    // Bytes 0..31 with the record count and today's date.
    std::array<uint8_t, 32> fixedBytes() const;

    const std::vector<DbfField>& fields() const { return fields_; }
    // 0-based index of a field by name (case-insensitive), -1 when absent.
    int fieldIndex(std::string_view name) const;
    bool hasMemo() const;
    uint8_t version() const { return version_; }
    uint16_t headerLen() const { return headerLen_; }
    uint16_t recordLen() const { return recordLen_; }
    uint32_t recordCount() const { return recordCount_; }
    void setRecordCount(uint32_t n) { recordCount_ = n; }
    // A blank record (active flag, every field blank).
    std::string blankRecord() const;
    // Keeps the reserved header bytes 12..31 of another structure (code-page mark etc.).
    void keepReservedBytes(const DbfStructure& from) { raw_ = from.raw_; }

private:
    void computeLayout(const std::string& fileName);

    std::vector<DbfField> fields_;
    uint8_t version_ = kPlain;
    uint16_t headerLen_ = 0;
    uint16_t recordLen_ = 0;
    uint32_t recordCount_ = 0;
    std::array<uint8_t, 32> raw_{};  // original bytes 0..31 (12..31 are preserved)
};

// Little-endian helpers shared by the file classes.
inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace zev::rdd

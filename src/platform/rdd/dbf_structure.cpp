#include "platform/base/cp850.h"
#include "platform/rdd/dbf_structure.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/rdd/file_names.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {

constexpr size_t kFixed = 32;
constexpr size_t kDescriptor = 32;

[[noreturn]] void corrupt(const std::string& what, const std::string& fileName) {
    fail(EG_CORRUPTION, 1012, "Tabellendatei beschädigt: "_cp + what, fileName);
}

[[noreturn]] void badField(const std::string& what, const std::string& field,
                           const std::string& fileName) {
    fail(EG_CREATE, 1004, "Ungültige Felddefinition "_cp + field + ": " + what, fileName);
}

bool validName(const std::string& n) {
    if (n.empty() || n.size() > 10) return false;
    if (!((n[0] >= 'A' && n[0] <= 'Z') || n[0] == '_')) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

void checkDefinition(DbfField& f, const std::string& fileName) {
    f.name = upperAscii(f.name);
    if (!validName(f.name)) badField("Name", f.name, fileName);
    if (f.type == 'F') f.type = 'N';
    switch (f.type) {
    case 'C':
        if (f.len < 1 || f.dec != 0) badField("Länge"_cp, f.name, fileName);
        break;
    case 'N':
        if (f.len < 1 || f.len > 20 || (f.dec > 0 && f.dec > f.len - 2))
            badField("Länge/Dezimalen"_cp, f.name, fileName);
        break;
    case 'D': f.len = 8; f.dec = 0; break;
    case 'L': f.len = 1; f.dec = 0; break;
    case 'M': f.len = 10; f.dec = 0; break;
    default: badField(std::string("Typ ") + f.type, f.name, fileName);
    }
}

// A descriptor read from a file: the length must be the one its type is stored in, so no
// field read or write can leave the record.
void checkStoredField(const DbfField& f, const std::string& fileName) {
    auto wrong = [&](const std::string& what) {
        corrupt("Feld "_cp + f.name + ": " + what, fileName);
    };
    const std::string len = std::to_string(f.len);
    switch (f.type) {
    case 'C':
        if (f.len < 1) wrong("Länge 0"_cp);
        break;
    case 'N':
        if (f.len < 1 || f.len > 20) wrong("Länge "_cp + len + " für Zahl"_cp);
        if (f.dec > 0 && f.dec + 2 > f.len)
            wrong(std::to_string(f.dec) + " Dezimalen bei Länge "_cp + len);
        break;
    case 'D':
        if (f.len != 8) wrong("Länge "_cp + len + " für Datum (8)"_cp);
        break;
    case 'L':
        if (f.len != 1) wrong("Länge "_cp + len + " für logisches Feld (1)"_cp);
        break;
    case 'M':
        if (f.len != 10) wrong("Länge "_cp + len + " für Memo (10)"_cp);
        break;
    default: {
        char t[8];
        std::snprintf(t, sizeof t, "0x%02X", static_cast<uint8_t>(f.type));
        corrupt("Feld " + f.name + " hat unbekannten Typ " + t, fileName);
    }
    }
}

}  // namespace

DbfStructure DbfStructure::make(std::vector<DbfField> fields, const std::string& fileName) {
    DbfStructure s;
    if (fields.empty()) fail(EG_CREATE, 1004, "Tabelle ohne Felder", fileName);
    for (auto& f : fields) checkDefinition(f, fileName);
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (fields[i].name == fields[j].name) badField("doppelt", fields[i].name, fileName);
    s.fields_ = std::move(fields);
    s.raw_[29] = kCodePage850;
    s.computeLayout(fileName);
    return s;
}

void DbfStructure::computeLayout(const std::string& fileName) {
    uint32_t off = 1;
    for (auto& f : fields_) {
        f.offset = off;
        off += f.len;
    }
    if (off > 65535) fail(EG_CREATE, 1004, "Datensatz zu lang", fileName);
    if (fields_.size() > 2046) fail(EG_CREATE, 1004, "Zu viele Felder", fileName);
    recordLen_ = static_cast<uint16_t>(off);
    headerLen_ = static_cast<uint16_t>(kFixed + kDescriptor * fields_.size() + 2);
    version_ = hasMemo() ? kWithMemo : kPlain;
}

DbfStructure DbfStructure::parseFixed(const uint8_t* h, uint64_t fileSize,
                                      const std::string& fileName) {
    DbfStructure s;
    if (fileSize < kFixed) corrupt("Dateikopf unvollständig"_cp, fileName);
    std::memcpy(s.raw_.data(), h, kFixed);
    s.version_ = h[0];
    if (s.version_ != kPlain && s.version_ != kWithMemo) {
        char v[8];
        std::snprintf(v, sizeof v, "0x%02X", s.version_);
        corrupt(std::string("unbekannte Version ") + v, fileName);
    }
    if (h[15] != 0) corrupt("verschlüsselt"_cp, fileName);
    s.recordCount_ = getU32(h + 4);
    s.headerLen_ = getU16(h + 8);
    s.recordLen_ = getU16(h + 10);
    if (s.headerLen_ < kFixed + kDescriptor + 1) corrupt("Kopflänge zu klein"_cp, fileName);
    if (s.recordLen_ < 2) corrupt("Satzlänge zu klein"_cp, fileName);
    if (fileSize < s.headerLen_) corrupt("Dateikopf unvollständig"_cp, fileName);
    uint64_t need = s.headerLen_ + uint64_t(s.recordCount_) * s.recordLen_;
    if (fileSize < need)
        corrupt("Datei kürzer als die Satzzahl "_cp + std::to_string(s.recordCount_) + " verlangt",
                fileName);
    return s;
}

void DbfStructure::parseFields(std::string_view header, const std::string& fileName) {
    size_t slots = (headerLen_ - kFixed - 1) / kDescriptor;
    fields_.clear();
    for (size_t i = 0; i < slots; ++i) {
        const auto* d = reinterpret_cast<const uint8_t*>(header.data() + kFixed + i * kDescriptor);
        if (d[0] == 0x0D) break;
        DbfField f;
        size_t n = 0;
        while (n < 11 && d[n] != 0) ++n;
        f.name = upperAscii(std::string(reinterpret_cast<const char*>(d), n));
        while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
        f.type = static_cast<char>(d[11]);
        f.len = d[16];
        f.dec = d[17];
        if (f.type == 'C') {
            f.len = static_cast<uint16_t>(d[16] + 256 * d[17]);
            f.dec = 0;
        }
        if (f.type == 'F') f.type = 'N';
        if (f.name.empty()) corrupt("Felddefinition " + std::to_string(i + 1) + " ohne Namen", fileName);
        checkStoredField(f, fileName);
        fields_.push_back(std::move(f));
    }
    if (fields_.empty()) corrupt("keine Felder", fileName);
    size_t term = kFixed + kDescriptor * fields_.size();
    if (term >= header.size() || static_cast<uint8_t>(header[term]) != 0x0D)
        corrupt("Kopfende fehlt", fileName);
    uint32_t off = 1;
    for (auto& f : fields_) {
        f.offset = off;
        off += f.len;
    }
    if (off != recordLen_)
        corrupt("Satzlänge "_cp + std::to_string(recordLen_) + " passt nicht zu den Feldern (" +
                    std::to_string(off) + ")",
                fileName);
    if (version_ == kPlain && hasMemo()) version_ = kWithMemo;
}

std::array<uint8_t, 32> DbfStructure::fixedBytes() const {
    std::array<uint8_t, 32> h = raw_;
    h[0] = version_;
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    h[1] = static_cast<uint8_t>(tm.tm_year);
    h[2] = static_cast<uint8_t>(tm.tm_mon + 1);
    h[3] = static_cast<uint8_t>(tm.tm_mday);
    putU32(h.data() + 4, recordCount_);
    putU16(h.data() + 8, headerLen_);
    putU16(h.data() + 10, recordLen_);
    return h;
}

std::string DbfStructure::serialize() const {
    std::string out(headerLen_, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    auto fixed = fixedBytes();
    std::memcpy(p, fixed.data(), kFixed);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const DbfField& f = fields_[i];
        uint8_t* d = p + kFixed + i * kDescriptor;
        std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[11] = static_cast<uint8_t>(f.type);
        d[16] = static_cast<uint8_t>(f.len & 0xFF);
        d[17] = f.type == 'C' ? static_cast<uint8_t>(f.len >> 8) : f.dec;
    }
    p[kFixed + kDescriptor * fields_.size()] = 0x0D;
    return out;
}

int DbfStructure::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (sameNameIgnoringCase(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool DbfStructure::hasMemo() const {
    for (const auto& f : fields_)
        if (f.type == 'M') return true;
    return false;
}

std::string DbfStructure::blankRecord() const { return std::string(recordLen_, ' '); }

}  // namespace zev::rdd

#include "platform/base/cp850.h"
#include "platform/rdd/ntx_header.h"

#include <cstring>

#include "platform/rdd/dbf_structure.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {
constexpr size_t kExprOff = 22;
constexpr size_t kExprLen = 256;
constexpr size_t kUniqueOff = 278;
constexpr size_t kDescendOff = 280;

[[noreturn]] void corrupt(const std::string& what, const std::string& fileName) {
    fail(EG_CORRUPTION, 1012, "Indexdatei beschädigt: "_cp + what, fileName);
}
}  // namespace

uint16_t ntxMaxItems(uint16_t keySize) {
    int m = (static_cast<int>(kNtxPage) - 2) / (keySize + 10) - 1;
    if (m % 2 == 1 && m > 2) --m;
    return static_cast<uint16_t>(m);
}

NtxHeader NtxHeader::make(uint16_t keySize, uint16_t keyDec, const std::string& expression,
                          bool unique) {
    NtxHeader h;
    h.keySize = keySize;
    h.keyDec = keyDec;
    h.itemSize = static_cast<uint16_t>(keySize + 8);
    h.maxItems = ntxMaxItems(keySize);
    h.halfPage = static_cast<uint16_t>(h.maxItems / 2);
    // Upper case outside string literals, so a literal in a key keeps its meaning.
    h.expression = expression;
    char quote = 0;
    for (char& c : h.expression) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    h.unique = unique;
    return h;
}

NtxHeader NtxHeader::parse(const uint8_t* p, uint64_t fileSize, const std::string& fileName) {
    if (fileSize < 2 * kNtxPage) corrupt("Datei zu kurz", fileName);
    NtxHeader h;
    h.signature = getU16(p);
    if (h.signature & 0x0010) corrupt("erweitertes Sperrverfahren wird nicht unterstützt"_cp, fileName);
    if (h.signature & 0x0001) corrupt("FOR-Bedingung wird nicht unterstützt"_cp, fileName);
    if (h.signature != 3 && h.signature != 6)
        corrupt("unbekannte Kennung " + std::to_string(h.signature), fileName);
    h.version = getU16(p + 2);
    h.root = getU32(p + 4);
    h.freePage = getU32(p + 8);
    h.itemSize = getU16(p + 12);
    h.keySize = getU16(p + 14);
    h.keyDec = getU16(p + 16);
    h.maxItems = getU16(p + 18);
    h.halfPage = getU16(p + 20);
    if (h.keySize < 1 || h.keySize > 256) corrupt("Schlüsselgröße"_cp, fileName);
    if (h.itemSize != h.keySize + 8) corrupt("Eintragsgröße"_cp, fileName);
    if (h.maxItems < 2 || h.itemsStart() + (h.maxItems + 1u) * h.itemSize > kNtxPage)
        corrupt("Einträge je Seite"_cp, fileName);
    if (h.root < kNtxPage || h.root % kNtxPage != 0 || h.root + kNtxPage > fileSize)
        corrupt("Wurzelseite", fileName);
    const char* e = reinterpret_cast<const char*>(p + kExprOff);
    h.expression.assign(e, strnlen(e, kExprLen));
    while (!h.expression.empty() && h.expression.back() == ' ') h.expression.pop_back();
    if (h.expression.empty()) corrupt("Schlüsselausdruck fehlt"_cp, fileName);
    h.unique = p[kUniqueOff] != 0;
    if (p[kDescendOff] != 0) corrupt("absteigende Ordnung wird nicht unterstützt"_cp, fileName);
    return h;
}

void NtxHeader::serializeFixed(uint8_t* o) const {
    putU16(o, signature);
    putU16(o + 2, version);
    putU32(o + 4, root);
    putU32(o + 8, freePage);
}

std::string NtxHeader::serialize() const {
    std::string out(kNtxPage, '\0');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    serializeFixed(o);
    putU16(o + 12, itemSize);
    putU16(o + 14, keySize);
    putU16(o + 16, keyDec);
    putU16(o + 18, maxItems);
    putU16(o + 20, halfPage);
    std::memcpy(o + kExprOff, expression.data(), std::min(expression.size(), kExprLen - 1));
    o[kUniqueOff] = unique ? 1 : 0;
    return out;
}

}  // namespace zev::rdd

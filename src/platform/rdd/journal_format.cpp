#include "platform/rdd/journal_format.h"

#include <zlib.h>

#include <algorithm>

#include "platform/rdd/file_handle.h"

namespace zev::rdd::jformat {

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
    auto* p = static_cast<const Bytef*>(data);
    // zlib takes lengths as uInt: feed very large buffers in parts.
    while (n > 0) {
        const uInt part = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
        crc = static_cast<uint32_t>(::crc32(crc, p, part));
        p += part;
        n -= part;
    }
    return crc;
}

void putLe(std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t Reader::num(int bytes) {
    if (pos + bytes > s.size()) {
        ok = false;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<uint8_t>(s[pos + i])) << (8 * i);
    pos += bytes;
    return v;
}

std::string Reader::bytes(size_t n) {
    if (!ok || pos + n > s.size()) {
        ok = false;
        return {};
    }
    std::string out = s.substr(pos, n);
    pos += n;
    return out;
}

std::string encodeHeader(uint64_t nonce, uint64_t created, const std::string& description,
                         const std::string& workstation) {
    std::string h(kMagic, sizeof kMagic);
    putLe(h, kVersion, 4);
    putLe(h, nonce, 8);
    putLe(h, created, 8);
    putLe(h, description.size(), 2);
    h += description;
    putLe(h, workstation.size(), 2);
    h += workstation;
    putLe(h, crc32(0, h.data(), h.size()), 4);
    return h;
}

std::string encodeEntry(uint64_t nonce, uint8_t kind, const std::string& name, uint64_t off,
                        const std::string& bytes) {
    std::string e;
    e.push_back(static_cast<char>(kind));
    putLe(e, name.size(), 2);
    e += name;
    putLe(e, off, 8);
    putLe(e, bytes.size(), 4);
    e += bytes;
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    putLe(e, crc32(crc32(0, nonceBytes.data(), nonceBytes.size()), e.data(), e.size()), 4);
    return e;
}

Parsed parse(const FileHandle& f) {
    Parsed p;
    std::string s(f.size(), '\0');
    s.resize(f.readSome(0, s.data(), s.size()));
    Reader r{s};
    if (r.bytes(sizeof kMagic) != std::string(kMagic, sizeof kMagic)) return p;
    if (r.num(4) != kVersion) return p;
    uint64_t nonce = r.num(8);
    p.created = r.num(8);
    p.description = r.bytes(r.num(2));
    r.bytes(r.num(2));
    size_t headerEnd = r.pos;
    uint32_t crc = static_cast<uint32_t>(r.num(4));
    if (!r.ok || crc != crc32(0, s.data(), headerEnd)) return p;
    p.headerOk = true;
    p.entries = parseEntries(s, r.pos, nonce);
    return p;
}

std::vector<Parsed::Entry> parseEntries(const std::string& s, size_t pos, uint64_t nonce) {
    std::vector<Parsed::Entry> entries;
    Reader r{s, pos};
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    const uint32_t seed = crc32(0, nonceBytes.data(), nonceBytes.size());
    for (;;) {
        size_t start = r.pos;
        Parsed::Entry e;
        e.kind = static_cast<uint8_t>(r.num(1));
        e.name = r.bytes(r.num(2));
        e.off = r.num(8);
        e.bytes = r.bytes(r.num(4));
        size_t entryEnd = r.pos;
        uint32_t c = static_cast<uint32_t>(r.num(4));
        if (!r.ok || e.kind < kSizeEntry || e.kind > kReplacedEntry ||
            c != crc32(seed, s.data() + start, entryEnd - start))
            break;  // torn: written when the process died, its range untouched
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace zev::rdd::jformat

#include "platform/rdd/journal_entries.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/base/program_files.h"
#include "platform/rdd/file_handle.h"

namespace zev::rdd::jformat {

WindowReader::WindowReader(const FileHandle& f) : f_(f), size_(f.diskSize()) {}

const char* WindowReader::at(uint64_t off, size_t n) {
    if (off > size_ || n > size_ - off) return nullptr;
    if (off < bufAt_ || off + n > bufAt_ + buf_.size()) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(kChunk, n), size_ - off));
        buf_.resize(want);
        buf_.resize(f_.readDisk(off, buf_.data(), want));
        bufAt_ = off;
        if (buf_.size() < n) return nullptr;
    }
    return buf_.data() + (off - bufAt_);
}

uint32_t WindowReader::crc(uint32_t c, uint64_t off, uint64_t n) {
    while (n > 0) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(n, kChunk));
        const char* p = at(off, part);
        if (!p) return ~c;  // shortened meanwhile: cannot match
        c = crc32(c, p, part);
        off += part;
        n -= part;
    }
    return c;
}

uint32_t crc32(uint32_t crc, const void* data, size_t n) {
    auto* p = static_cast<const Bytef*>(data);
    // zlib takes lengths as uInt: very large buffers go in parts.
    while (n > 0) {
        const uInt part = static_cast<uInt>(std::min<size_t>(n, size_t(1) << 30));
        crc = static_cast<uint32_t>(::crc32(crc, p, part));
        p += part;
        n -= part;
    }
    return crc;
}

void putLe(std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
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

uint64_t madeFileMark(uint64_t nonce, uint64_t size, const std::string& firstBytes) {
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    const uint32_t c = crc32(crc32(0, nonceBytes.data(), nonceBytes.size()), firstBytes.data(), firstBytes.size());
    return uint64_t(c) << 32 | (size & 0xFFFFFFFFu);
}

uint64_t madeFileMark(uint64_t nonce, const FileHandle& f) {
    const uint64_t size = f.diskSize();
    std::string first(static_cast<size_t>(std::min(size, kMarkedBytes)), '\0');
    first.resize(f.readDisk(0, first.data(), first.size()));
    return madeFileMark(nonce, size, first);
}

bool isDataFileName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return name.size() > 4 && isTableFileName(name);
}

std::vector<Parsed::Entry> parseEntries(const std::string& s, size_t pos, uint64_t nonce) {
    std::vector<Parsed::Entry> entries;
    std::string nonceBytes;
    putLe(nonceBytes, nonce, 8);
    const uint32_t seed = crc32(0, nonceBytes.data(), nonceBytes.size());
    while (pos + 3 <= s.size()) {
        const size_t start = pos;
        Parsed::Entry e;
        e.kind = static_cast<uint8_t>(s[pos]);
        const size_t nameLen = static_cast<size_t>(getLe(s.data() + pos + 1, 2));
        pos += 3;
        if (pos + nameLen + 12 > s.size()) break;
        e.name = s.substr(pos, nameLen);
        pos += nameLen;
        e.off = getLe(s.data() + pos, 8);
        e.length = getLe(s.data() + pos + 8, 4);
        pos += 12;
        if (pos + e.length + 4 > s.size()) break;
        e.bytes = s.substr(pos, static_cast<size_t>(e.length));
        pos += static_cast<size_t>(e.length);
        const uint32_t c = static_cast<uint32_t>(getLe(s.data() + pos, 4));
        pos += 4;
        if (e.kind < kSizeEntry || e.kind > kReplacedEntry || c != crc32(seed, s.data() + start, pos - 4 - start))
            break;  // torn: written when the process died, its range untouched
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string pathInDir(const std::string& dir, const std::string& name) {
    return !name.empty() && name[0] == '/' ? name : dir + "/" + name;
}

}  // namespace zev::rdd::jformat

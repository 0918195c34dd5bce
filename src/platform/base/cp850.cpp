#include "platform/base/cp850.h"

namespace zev {

namespace {

// Unicode of the Windows-1252 bytes 0x80..0x9F; 0 where the code page defines none.
constexpr char16_t kCp1252Ctl[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252Ctl[c - 0x80];
    return c;
}

int unicodeToCp1252(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252Ctl[i] != 0 && kCp1252Ctl[i] == u) return 0x80 + i;
    return -1;
}

char byteOrQuestion(int b) { return b < 0 ? '?' : static_cast<char>(b); }

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct CaseTables {
    unsigned char up[256];
    unsigned char low[256];
    bool alpha[256];
};

// Case pairs are derived from Unicode: a Latin-1 lower-case letter (U+00E0..U+00FE without
// the division sign) pairs with the letter 0x20 below it when cp850 has both.
CaseTables makeCaseTables() {
    CaseTables t{};
    for (int c = 0; c < 256; ++c) {
        t.up[c] = t.low[c] = static_cast<unsigned char>(c);
        const char32_t u = cp850ToUnicode(static_cast<unsigned char>(c));
        t.alpha[c] = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                     (u >= 0xC0 && u <= 0xFF && u != 0xD7 && u != 0xF7) || u == 0x0192;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        t.up[c] = static_cast<unsigned char>(c - 32);
        t.low[c - 32] = static_cast<unsigned char>(c);
    }
    for (int c = 0x80; c < 256; ++c) {
        const char32_t u = cp850ToUnicode(static_cast<unsigned char>(c));
        if (u < 0xE0 || u > 0xFE || u == 0xF7) continue;
        const int pair = unicodeToCp850(u - 0x20);
        if (pair < 0) continue;
        t.up[c] = static_cast<unsigned char>(pair);
        t.low[pair] = static_cast<unsigned char>(c);
    }
    return t;
}

const CaseTables& caseTables() {
    static const CaseTables t = makeCaseTables();
    return t;
}

}  // namespace

std::string toUtf8(std::string_view cp850) {
    std::string out;
    out.reserve(cp850.size());
    for (char c : cp850) appendUtf8(out, cp850ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = detail::decodeUtf8(utf8, i);
        out += byteOrQuestion(cp == 0xFFFFFFFF ? -1 : unicodeToCp850(cp));
    }
    return out;
}

std::u16string toUtf16(std::string_view cp850) {
    std::u16string out;
    out.reserve(cp850.size());
    for (char c : cp850) out += static_cast<char16_t>(cp850ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
            ++i;  // a surrogate pair is one character outside cp850
        out += byteOrQuestion(unicodeToCp850(u));
    }
    return out;
}

std::string convToAnsiCP(std::string_view cp850) {
    std::string out;
    out.reserve(cp850.size());
    for (char c : cp850)
        out += byteOrQuestion(unicodeToCp1252(cp850ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string convToOemCP(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (char c : cp1252) {
        const char32_t u = cp1252ToUnicode(static_cast<unsigned char>(c));
        out += byteOrQuestion(u == 0 && c != 0 ? -1 : unicodeToCp850(u));
    }
    return out;
}

char upper850(char c) { return static_cast<char>(caseTables().up[static_cast<unsigned char>(c)]); }
char lower850(char c) { return static_cast<char>(caseTables().low[static_cast<unsigned char>(c)]); }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper850(c);
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower850(c);
    return out;
}

bool isAlpha850(unsigned char c) { return caseTables().alpha[c]; }
bool isDigit850(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace zev

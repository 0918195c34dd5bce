// Code page 850 (euro variant: byte 213 is the euro sign) and its conversions.
// Every text inside the program is a string of cp850 bytes; conversions to Unicode and to
// Windows-1252 happen only at the edges. Source literals are UTF-8 and become cp850 bytes
// through the "_cp" literal (at compile time) or cp850() (at run time).
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zev {

namespace detail {

// Unicode of the cp850 bytes 0x80..0xFF (0xD5 is the euro of the 858 variant).
inline constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x20AC, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr int unicodeToCp850Impl(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    for (int i = 0; i < 128; ++i)
        if (kCp850High[i] == u) return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns 0xFFFFFFFF for a malformed one
// (one byte is then consumed).
constexpr char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    constexpr char32_t bad = 0xFFFFFFFF;
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
    else { ++i; return bad; }
    if (i + extra >= s.size()) { ++i; return bad; }  // truncated
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return bad; }
        cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return bad; }
    i += extra + 1;
    return cp;
}

// A string literal usable as a template argument.
template <std::size_t N>
struct FixedString {
    char data[N]{};
    constexpr FixedString(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) data[i] = s[i];
    }
    constexpr std::string_view view() const { return {data, N - 1}; }
};

template <FixedString S>
consteval std::size_t cp850Length() {
    std::size_t n = 0;
    for (std::size_t i = 0; i < S.view().size(); ++n) decodeUtf8(S.view(), i);
    return n;
}

template <FixedString S>
consteval auto cp850Bytes() {
    std::array<char, cp850Length<S>() + 1> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < S.view().size();) {
        const int b = unicodeToCp850Impl(decodeUtf8(S.view(), i));
        if (b < 0) throw std::logic_error("character has no cp850 byte");
        out[n++] = static_cast<char>(b);
    }
    return out;
}

template <FixedString S>
inline constexpr auto kCp850Storage = cp850Bytes<S>();

}  // namespace detail

// Unicode of a cp850 byte. Bytes below 0x80 are ASCII (control codes kept).
constexpr char32_t cp850ToUnicode(unsigned char c) {
    return c < 0x80 ? char32_t(c) : char32_t(detail::kCp850High[c - 0x80]);
}
// The cp850 byte of a Unicode character, -1 when cp850 has none.
constexpr int unicodeToCp850(char32_t u) { return detail::unicodeToCp850Impl(u); }

std::string toUtf8(std::string_view cp850);
// Characters without a cp850 byte and malformed sequences become '?'.
std::string fromUtf8(std::string_view utf8);
std::u16string toUtf16(std::string_view cp850);
std::string fromUtf16(std::u16string_view utf16);
// Run-time form of the "_cp" literal: UTF-8 to cp850.
inline std::string cp850(std::string_view utf8) { return fromUtf8(utf8); }

// cp850 <-> Windows-1252 (the Windows "ANSI" code page); unmappable characters become '?'.
std::string convToAnsiCP(std::string_view cp850);
std::string convToOemCP(std::string_view cp1252);

// Compile-time conversion of a UTF-8 literal: cp850lit<"März">() is a view of static
// cp850 bytes. A character without a cp850 byte does not compile.
template <detail::FixedString S>
constexpr std::string_view cp850lit() {
    return {detail::kCp850Storage<S>.data(), detail::kCp850Storage<S>.size() - 1};
}

namespace literals {
// "natürlicher Tod"_cp: the cp850 bytes of a UTF-8 literal as a std::string.
template <detail::FixedString S>
std::string operator""_cp() {
    return std::string(cp850lit<S>());
}
}  // namespace literals

// Case mapping of cp850: ASCII letters and every accented letter whose other case exists
// in cp850 (ä/Ä, é/É, ø/Ø ...). Other bytes, ß and ÿ among them, stay as they are.
char upper850(char c);
char lower850(char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
// Letters of cp850: ASCII letters and the accented Latin letters (ß, ÿ included).
bool isAlpha850(unsigned char c);
bool isDigit850(unsigned char c);

}  // namespace zev

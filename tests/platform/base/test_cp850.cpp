#include <gtest/gtest.h>

#include <set>

#include "platform/base/cp850.h"

using namespace zev;
using namespace zev::literals;

namespace {

std::string allBytes() {
    std::string s;
    for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

}  // namespace

TEST(Cp850Literal, ConvertsAtCompileTime) {
    static_assert(cp850lit<"Ä">() == std::string_view("\x8E"));
    static_assert(cp850lit<"natürlicher Tod">().size() == 15);
    EXPECT_EQ("Ä"_cp, "\x8E");
    EXPECT_EQ("€"_cp, "\xD5");
    EXPECT_EQ("ß"_cp, "\xE1");
    EXPECT_EQ("natürlicher Tod"_cp, "nat\x81rlicher Tod");
    EXPECT_EQ(cp850("Grüße"), "Gr\x81\xE1" "e");
}

TEST(Cp850Unicode, EveryByteHasItsOwnCharacterAndRoundTrips) {
    std::set<char32_t> seen;
    for (int c = 0; c < 256; ++c) {
        const char32_t u = cp850ToUnicode(static_cast<unsigned char>(c));
        EXPECT_TRUE(seen.insert(u).second) << "byte " << c;
        EXPECT_EQ(unicodeToCp850(u), c);
    }
    const std::string bytes = allBytes();
    EXPECT_EQ(fromUtf8(toUtf8(bytes)), bytes);
    EXPECT_EQ(fromUtf16(toUtf16(bytes)), bytes);
}

TEST(Cp850Unicode, KnownCharacters) {
    EXPECT_EQ(toUtf8("\x84\x94\x81\xE1\xD5"), "äöüß€");
    EXPECT_EQ(toUtf16("\x8E\x99\x9A"), u"ÄÖÜ");
    // frame characters of text-mode boxes
    EXPECT_EQ(toUtf8("\xC9\xCD\xBB\xBA\xBC\xC8"), "╔═╗║╝╚");
    EXPECT_EQ(toUtf8("\r\n\t"), "\r\n\t");
}

TEST(Cp850Unicode, UnmappableAndMalformedBecomeQuestionMarks) {
    EXPECT_EQ(fromUtf8("a中b"), "a?b");
    EXPECT_EQ(fromUtf8("x😀y"), "x?y");
    EXPECT_EQ(fromUtf8("a\xC3"), "a?");        // truncated sequence
    EXPECT_EQ(fromUtf8("\xFF" "b"), "?b");     // invalid lead byte
    EXPECT_EQ(fromUtf8("\xC0\xAF"), "??");     // overlong form
    EXPECT_EQ(fromUtf16(u"a😀b"), "a?b");      // a surrogate pair is one character
    EXPECT_EQ(unicodeToCp850(U'中'), -1);
}

TEST(Cp850Windows, ConvertsBothWays) {
    EXPECT_EQ(convToAnsiCP("\x8E\x94\x81\xE1\xD5" "abc"), "\xC4\xF6\xFC\xDF\x80" "abc");
    EXPECT_EQ(convToOemCP("\xC4\xF6\xFC\xDF\x80" "abc"), "\x8E\x94\x81\xE1\xD5" "abc");
    EXPECT_EQ(convToAnsiCP("\xC9\xCD"), "??");  // box drawing has no Windows-1252 byte
    EXPECT_EQ(convToOemCP("\x81\x84"), "??");   // undefined in 1252 / no cp850 byte
    for (int c = 0; c < 256; ++c) {
        const std::string b(1, static_cast<char>(c));
        const std::string ansi = convToAnsiCP(b);
        if (ansi != "?" || c == '?') {
            EXPECT_EQ(convToOemCP(ansi), b) << "byte " << c;
        }
    }
}

TEST(Cp850Case, PairsMapBothWays) {
    struct Pair {
        const char* lower;
        const char* upper;
    };
    const Pair pairs[] = {{"a", "A"}, {"z", "Z"}, {"ä", "Ä"}, {"ö", "Ö"}, {"ü", "Ü"},
                          {"é", "É"}, {"è", "È"}, {"ç", "Ç"}, {"ñ", "Ñ"}, {"ø", "Ø"},
                          {"å", "Å"}, {"æ", "Æ"}, {"á", "Á"}, {"õ", "Õ"}, {"ý", "Ý"}};
    for (const auto& p : pairs) {
        const std::string lo = cp850(p.lower), up = cp850(p.upper);
        EXPECT_EQ(upper850(lo[0]), up[0]) << p.lower;
        EXPECT_EQ(lower850(up[0]), lo[0]) << p.upper;
        EXPECT_EQ(upper850(up[0]), up[0]) << p.upper;
    }
    for (const char* same : {"ß", "ÿ", "€", "1", " ", "╔"}) {
        const char c = cp850(same)[0];
        EXPECT_EQ(upper850(c), c) << same;
        EXPECT_EQ(lower850(c), c) << same;
    }
    EXPECT_EQ(upper("Müller-Straße 5"_cp), "MÜLLER-STRAßE 5"_cp);
    EXPECT_EQ(lower("ÄRZTIN É"_cp), "ärztin é"_cp);
}

TEST(Cp850Case, MappingIsConsistentOverAllBytes) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        if (upper850(ch) != ch) {
            EXPECT_EQ(lower850(upper850(ch)), ch) << "byte " << c;
        }
        if (lower850(ch) != ch) {
            EXPECT_EQ(upper850(lower850(ch)), ch) << "byte " << c;
        }
    }
}

TEST(Cp850Classes, LettersAndDigits) {
    for (const char* letter : {"a", "Z", "ä", "Ö", "ß", "é", "ñ"})
        EXPECT_TRUE(isAlpha850(static_cast<unsigned char>(cp850(letter)[0]))) << letter;
    for (const char* other : {"1", " ", "€", "╔", "§", "-", "×"})
        EXPECT_FALSE(isAlpha850(static_cast<unsigned char>(cp850(other)[0]))) << other;
    EXPECT_TRUE(isDigit850('0'));
    EXPECT_TRUE(isDigit850('9'));
    EXPECT_FALSE(isDigit850('a'));
    EXPECT_FALSE(isDigit850(0xFD));  // superscript two
}

// Memo helpers: hard and soft breaks, word wrap of MLCount and MemoLine.
#include "macro_test.h"

namespace zev::test {
namespace {

class Memo : public MacroTest {
protected:
    // CR LF is a hard break, Chr(141) LF a soft one.
    static std::string text(std::string s) {
        std::string out;
        for (char c : s) {
            if (c == '|') out += "\r\n";
            else if (c == '~') out += "\x8D\n";
            else out += c;
        }
        return out;
    }
};

TEST_F(Memo, BreakConversions) {
    vars::assign("m", Value(text("H~P|M")));
    EXPECT_EQ(ev("MemoTran(m)").str(), "H P;M");
    EXPECT_EQ(ev("MemoTran(m, \"<\", \"_\")").str(), "H_P<M");
    EXPECT_EQ(ev("HardCR(m)").str(), text("H|P|M"));
    vars::assign("m", Value(std::string("a\rb")));
    EXPECT_EQ(ev("MemoTran(m)").str(), "a\rb");  // a lone CR stays
    EXPECT_EQ(ev("MemoTran(\"a\" + Chr(13) + Chr(10) + \"b\", \"\")").str(), std::string("a\0b", 3));
}

TEST_F(Memo, WordWrap) {
    struct Case {
        std::string memo;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"abc def ghi", 5, {"abc  ", "def  ", "ghi  "}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij  "}},           // a long word is split
        {"abcd efg", 4, {"abcd", "efg "}},                     // the blank at the wrap point goes
        {"ab|cd", 5, {"ab   ", "cd   "}},                      // hard break
        {"ab~cd ef", 5, {"abcd ", "ef   "}},                   // soft breaks are ignored
        {"a\tb", 8, {"a   b   "}},                             // Tab to the next multiple of 4
        {"ab||c", 3, {"ab ", "   ", "c  "}},                   // an empty line
    };
    for (const auto& c : cases) {
        vars::assign("m", Value(text(c.memo)));
        vars::assign("w", Value(c.width));
        EXPECT_EQ(ev("MLCount(m, w)").n(), static_cast<double>(c.lines.size())) << c.memo;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            vars::assign("i", Value(static_cast<int>(i + 1)));
            EXPECT_EQ(ev("MemoLine(m, w, i)").str(), c.lines[i]) << c.memo << " line " << i + 1;
        }
    }
}

TEST_F(Memo, DefaultsAndLinesPastTheEnd) {
    vars::assign("m", Value("abc def ghi"));
    EXPECT_EQ(ev("MLCount(m, 5)").n(), 3);
    EXPECT_EQ(ev("MemoLine(m, 5, 4)").str(), "     ");
    EXPECT_EQ(ev("MemoLine(m, 5, 5)").str(), "");
    EXPECT_EQ(ev("Len(MemoLine(m))").n(), 79);
    EXPECT_EQ(ev("MLCount(\"\")").n(), 0);
    // Without wrap a line is cut at the width.
    EXPECT_EQ(ev("MemoLine(\"abc def\", 5, 1, 4, .F.)").str(), "abc d");
    EXPECT_EQ(ev("MLCount(\"abc def\", 60, 4, .T.)").n(), 1);
}

}  // namespace
}  // namespace zev::test

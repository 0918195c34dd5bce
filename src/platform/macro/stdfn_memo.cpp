// Memo helpers: HardCR, MemoTran, MLCount, MemoLine. A hard break is CR LF, a soft break
// (inserted by the memo editor when wrapping) is Chr(141) LF.
#include <algorithm>
#include <vector>

#include "platform/macro/stdfn.h"

namespace zev::macro::stdfn {

namespace {

constexpr char kSoftCR = static_cast<char>(141);

bool breakAt(std::string_view s, size_t i, char first) {
    return i + 1 < s.size() && s[i] == first && s[i + 1] == '\n';
}

std::string replaceBreaks(std::string_view s, std::string_view hard, std::string_view soft, bool replaceHard,
                          const char* fn) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        checkLength(out.size() + std::max(hard.size(), soft.size()), fn);
        if (breakAt(s, i, kSoftCR)) {
            out += soft;
            ++i;
        } else if (replaceHard && breakAt(s, i, '\r')) {
            out += hard;
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits a memo into display lines of at most `width` columns (Tabs expanded to multiples
// of `tab`). With wrap, a line ends after the last blank that fits, a blank exactly at the
// wrap point is dropped and a longer word is split; soft breaks are ignored.
std::vector<std::string> memoLines(std::string_view s, size_t width, size_t tab, bool wrap) {
    std::vector<std::string> lines;
    if (width < 1) width = 1;
    if (tab < 1) tab = 1;
    size_t i = 0;
    while (i < s.size()) {
        std::string line;
        size_t col = 0;
        size_t blankLen = std::string::npos, blankNext = 0;  // line length / text position after the last blank
        while (true) {
            if (i >= s.size()) break;
            if (breakAt(s, i, '\r')) {
                i += 2;
                break;
            }
            if (breakAt(s, i, kSoftCR)) {
                i += 2;
                continue;
            }
            char c = s[i];
            size_t w = c == '\t' ? tab - col % tab : 1;
            if (col == 0 && w > width) w = width;  // a Tab wider than the line
            if (col + w > width) {
                if (c == ' ') ++i;
                else if (wrap && blankLen != std::string::npos) {
                    line.resize(blankLen);
                    i = blankNext;
                }
                break;
            }
            line.append(w, c == '\t' ? ' ' : c);
            col += w;
            ++i;
            if (c == ' ') {
                blankLen = line.size();
                blankNext = i;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

struct MemoArgs {
    std::string text;
    size_t width;
    size_t tab;
    bool wrap;
};

// (s, nLen, [nLine,] nTab, lWrap): `skip` is 1 for MemoLine's line number.
MemoArgs memoArgs(const Args& a, size_t skip) {
    MemoArgs m;
    m.text = a[0].isChar() ? a[0].str() : std::string();
    long long w = toCount(optNum(a, 1, 79));
    long long t = toCount(optNum(a, 2 + skip, 4));
    m.width = static_cast<size_t>(w < 1 ? 79 : w);
    m.tab = static_cast<size_t>(t < 1 ? 4 : t);
    m.wrap = optBool(a, 3 + skip, true);
    return m;
}

Value memoLine(const Args& a) {
    MemoArgs m = memoArgs(a, 1);
    checkLength(m.width, "MEMOLINE");  // the line is padded to the width
    long long n = toCount(optNum(a, 2, 1));
    std::vector<std::string> lines = memoLines(m.text, m.width, m.tab, m.wrap);
    if (n < 1) n = 1;
    size_t k = static_cast<size_t>(n);
    if (k > lines.size() + 1) return Value("");
    std::string line = k <= lines.size() ? lines[k - 1] : std::string();
    line.resize(m.width, ' ');
    return Value(std::move(line));
}

}  // namespace

void registerMemoFunctions() {
    def("HardCR", [](Args& a) {
        return a[0].isChar() ? Value(replaceBreaks(a[0].str(), "", "\r\n", false, "HARDCR")) : a[0];
    });
    def("MemoTran", [](Args& a) {
        if (!a[0].isChar()) return Value("");
        // Classic quirk: an empty replacement inserts Chr(0).
        std::string hard = optStr(a, 1, ";"), soft = optStr(a, 2, " ");
        if (hard.empty()) hard.assign(1, '\0');
        if (soft.empty()) soft.assign(1, '\0');
        return Value(replaceBreaks(a[0].str(), hard, soft, true, "MEMOTRAN"));
    });
    def("MLCount", [](Args& a) {
        MemoArgs m = memoArgs(a, 0);
        return Value(static_cast<int>(memoLines(m.text, m.width, m.tab, m.wrap).size()));
    });
    def("MemoLine", [](Args& a) { return memoLine(a); });
}

}  // namespace zev::macro::stdfn

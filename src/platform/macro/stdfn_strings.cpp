// String functions: SubStr, Left, Right, At, RAt, Len, Upper, Lower, the trims, the pads,
// Space, Replicate, StrTran, Stuff, Chr, Asc, Transform, ConvToAnsiCP.
#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"
#include "platform/macro/stdfn.h"

namespace zev::macro::stdfn {

namespace {


std::string rtrim(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return std::string(s.substr(0, e));
}

std::string ltrim(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    return std::string(s.substr(b));
}

Value subStr(const Args& a) {
    const std::string& s = need(a, 0, 'C', 1110, "SUBSTR").str();
    long long len = static_cast<long long>(s.size());
    long long start = toCount(need(a, 1, 'N', 1110, "SUBSTR").n());
    if (start == 0) start = 1;
    if (start < 0) start = std::max(1LL, len + start + 1);
    if (start > len) return Value("");
    long long n = a[2].isNum() ? toCount(a[2].n()) : len;
    if (n <= 0) return Value("");
    return Value(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::min(n, len - start + 1))));
}

Value left(const Args& a) {
    const std::string& s = need(a, 0, 'C', 1124, "LEFT").str();
    long long n = toCount(need(a, 1, 'N', 1124, "LEFT").n());
    if (n <= 0) return Value("");
    return Value(s.substr(0, static_cast<size_t>(n)));
}

Value right(const Args& a) {
    if (!a[0].isChar() || !a[1].isNum()) return Value("");
    const std::string& s = a[0].str();
    long long n = toCount(a[1].n());
    if (n <= 0) return Value("");
    if (static_cast<size_t>(n) >= s.size()) return Value(s);
    return Value(s.substr(s.size() - static_cast<size_t>(n)));
}

Value at(const Args& a, bool last) {
    const char* fn = last ? "RAT" : "AT";
    const std::string& sub = need(a, 0, 'C', 1108, fn).str();
    const std::string& s = need(a, 1, 'C', 1108, fn).str();
    if (sub.empty()) return Value(0);
    size_t p = last ? s.rfind(sub) : s.find(sub);
    return Value(p == std::string::npos ? 0 : static_cast<int>(p + 1));
}

Value len(const Args& a) {
    const Value& v = a[0];
    if (v.isChar()) return Value(static_cast<int>(v.str().size()));
    if (v.isArray()) return Value(static_cast<int>(v.size()));
    argError(1111, "LEN", {v});
}

// The text PadL/PadR/PadC pad: numbers without leading blanks, dates as DToC.
std::string padSource(const Value& v) {
    switch (v.valType()) {
    case 'C': return v.str();
    case 'N': return numberText(v.n(), v.dec());
    default: return dtoc(v.d());
    }
}

// where: 'L' pads on the left, 'R' on the right, 'C' both sides (more on the right).
Value pad(const Args& a, char where) {
    char t = a[0].valType();
    if (t != 'C' && t != 'N' && t != 'D') return Value("");
    std::string s = padSource(a[0]);
    long long n = a[1].isNum() ? toCount(a[1].n()) : 0;
    if (n <= 0) return Value("");
    char fill = a[2].isChar() && !a[2].str().empty() ? a[2].str()[0] : ' ';
    size_t w = static_cast<size_t>(n);
    checkLength(w, "PAD");
    if (s.size() >= w) return Value(s.substr(0, w));
    size_t missing = w - s.size();
    size_t leftPart = where == 'L' ? missing : (where == 'C' ? missing / 2 : 0);
    return Value(std::string(leftPart, fill) + s + std::string(missing - leftPart, fill));
}

Value replicate(const std::string& s, long long n, const char* fn) {
    if (n <= 0 || s.empty()) return Value("");
    checkLength(s.size() * static_cast<size_t>(n), fn);
    std::string r;
    r.reserve(s.size() * static_cast<size_t>(n));
    for (long long i = 0; i < n; ++i) r += s;
    return Value(std::move(r));
}

// StrTran(s, find[, repl[, nFirst[, nCount]]]): replaces occurrences nFirst .. nFirst+nCount-1.
Value strTran(const Args& a) {
    if (!a[0].isChar()) argError(1126, "STRTRAN", {a[0], a[1]});
    const std::string& s = a[0].str();
    if (!a[1].isChar() || a[1].str().empty()) return Value(s);
    const std::string& find = a[1].str();
    std::string repl = optStr(a, 2, "");
    long long first = a[3].isNum() ? toCount(a[3].n()) : 1;
    long long count = a[4].isNum() ? toCount(a[4].n()) : -1;
    if (first < 1) first = 1;
    if (a[4].isNum() && count <= 0) return Value(s);
    std::string out;
    size_t pos = 0;
    long long seen = 0, done = 0;
    while (true) {
        size_t p = s.find(find, pos);
        if (p == std::string::npos) break;
        ++seen;
        bool replace = seen >= first && (count < 0 || done < count);
        checkLength(out.size() + (p - pos) + (replace ? repl : find).size(), "STRTRAN");
        out.append(s, pos, p - pos);
        out += replace ? repl : find;
        done += replace ? 1 : 0;
        pos = p + find.size();
    }
    out.append(s, pos, std::string::npos);
    return Value(std::move(out));
}

Value stuff(const Args& a) {
    const std::string& s = need(a, 0, 'C', 1127, "STUFF").str();
    long long pos = std::max(1LL, toCount(optNum(a, 1, 1)));
    long long del = std::max(0LL, toCount(optNum(a, 2, 0)));
    std::string ins = optStr(a, 3, "");
    size_t p = std::min(static_cast<size_t>(pos - 1), s.size());
    size_t d = std::min(static_cast<size_t>(del), s.size() - p);
    return Value(s.substr(0, p) + ins + s.substr(p + d));
}

Value chr(const Args& a) {
    long long n = toCount(need(a, 0, 'N', 1104, "CHR").n());
    return Value(std::string(1, static_cast<char>(((n % 256) + 256) % 256)));
}

Value transform(const Args& a) {
    const Value& v = a[0];
    std::string pic;
    if (a[1].isChar()) pic = a[1].str();
    else if (!a[1].isNil()) argError(1122, "TRANSFORM", {v, a[1]});
    switch (v.valType()) {
    case 'C': return Value(transformC(v.str(), pic));
    case 'N': return Value(transformN(v.n(), v.width(), v.dec(), pic));
    case 'D': return Value(transformD(v.d(), pic));
    case 'L': return Value(transformL(v.l(), pic));
    default: argError(1122, "TRANSFORM", {v, a[1]});
    }
}

using StrFn = std::string (*)(std::string_view);

void defString(const char* name, const char* upperFn, int subCode, StrFn f) {
    def(name, [upperFn, subCode, f](Args& a) { return Value(f(need(a, 0, 'C', subCode, upperFn).str())); });
}

}  // namespace

void registerStringFunctions() {
    def("SubStr", [](Args& a) { return subStr(a); });
    def("Left", [](Args& a) { return left(a); });
    def("Right", [](Args& a) { return right(a); });
    def("At", [](Args& a) { return at(a, false); });
    def("RAt", [](Args& a) { return at(a, true); });
    def("Len", [](Args& a) { return len(a); });
    defString("Upper", "UPPER", 1102, [](std::string_view s) { return upper(s); });
    defString("Lower", "LOWER", 1103, [](std::string_view s) { return lower(s); });
    defString("Trim", "TRIM", 1100, rtrim);
    defString("RTrim", "RTRIM", 1100, rtrim);
    defString("LTrim", "LTRIM", 1101, ltrim);
    defString("AllTrim", "ALLTRIM", 2022, [](std::string_view s) { return rtrim(ltrim(s)); });
    def("PadL", [](Args& a) { return pad(a, 'L'); });
    def("PadR", [](Args& a) { return pad(a, 'R'); });
    def("PadC", [](Args& a) { return pad(a, 'C'); });
    def("Pad", [](Args& a) { return pad(a, 'R'); });
    def("Space", [](Args& a) { return replicate(" ", toCount(need(a, 0, 'N', 1105, "SPACE").n()), "SPACE"); });
    def("Replicate", [](Args& a) {
        const std::string& s = need(a, 0, 'C', 1106, "REPLICATE").str();
        return replicate(s, toCount(need(a, 1, 'N', 1106, "REPLICATE").n()), "REPLICATE");
    });
    def("StrTran", [](Args& a) { return strTran(a); });
    def("Stuff", [](Args& a) { return stuff(a); });
    def("Chr", [](Args& a) { return chr(a); });
    def("Asc", [](Args& a) {
        const std::string& s = need(a, 0, 'C', 1107, "ASC").str();
        return Value(s.empty() ? 0 : static_cast<int>(static_cast<unsigned char>(s[0])));
    });
    def("Transform", [](Args& a) { return transform(a); });
    def("ConvToAnsiCP", [](Args& a) { return a[0].isChar() ? Value(convToAnsiCP(a[0].str())) : a[0]; });
    def("ConvToOemCP", [](Args& a) { return a[0].isChar() ? Value(convToOemCP(a[0].str())) : a[0]; });
}

}  // namespace zev::macro::stdfn

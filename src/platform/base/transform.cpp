// Transform() for the four value types (declared in picture.h).
#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/numbers.h"
#include "platform/base/picture.h"

namespace zev {

namespace {

bool isDigitPos(char t) { return t == '9' || t == '#' || t == '$' || t == '*'; }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
bool isFill(char c) { return c == '$' || c == '*'; }

// Leading blanks moved to the end (@B).
std::string leftJustify(const std::string& s) {
    const std::size_t n = s.find_first_not_of(' ');
    if (n == std::string::npos || n == 0) return s;
    return s.substr(n) + std::string(n, ' ');
}

std::string blanked(const std::string& s) { return std::string(s.size(), ' '); }

// ---- numbers ------------------------------------------------------------------------

struct NumLayout {
    int width = 0;  // Str() width for the template's digit positions (point included)
    int dec = 0;
};

NumLayout layoutOf(std::string_view templ) {
    int before = 0, after = 0;
    bool point = false;
    for (char t : templ) {
        if (t == '.' && !point) point = true;
        else if (isDigitPos(t)) ++(point ? after : before);
    }
    return {before + (after > 0 ? after + 1 : 0), after};
}

// A template ',': the separator after a digit; else the fill before it repeats, and a minus
// sign just before it moves onto it.
void appendComma(std::string& out, char sep) {
    const char prev = out.empty() ? ' ' : out.back();
    if (isDigitChar(prev)) {
        out += sep;
    } else if (prev == '-') {
        const char before = out.size() >= 2 ? out[out.size() - 2] : ' ';
        out.back() = isFill(before) ? before : ' ';
        out += '-';
    } else {
        out += isFill(prev) ? prev : ' ';
    }
}

// Lays the Str() text `s` into the template; an empty `s` means overflow.
std::string fillTemplate(std::string_view templ, const std::string& s, const Picture& p) {
    const bool overflow = s.empty();
    const char point = pictureDecimalChar(p), thousands = pictureThousandsChar(p);
    std::string out;
    std::size_t k = 0;
    bool pointSeen = false;
    for (char t : templ) {
        if (isDigitPos(t)) {
            char c = overflow ? '*' : (k < s.size() ? s[k++] : ' ');
            if (c == ' ' && isFill(t)) c = t;
            out += c;
        } else if (t == '.' && !pointSeen) {
            pointSeen = true;
            out += point;
            if (!overflow && k < s.size() && s[k] == '.') ++k;
        } else if (t == ',') {
            if (overflow) out += thousands;
            else appendComma(out, thousands);
        } else {
            out += t;
        }
    }
    return out;
}

std::string templateBody(double v, const Picture& p) {
    const NumLayout l = layoutOf(p.templ);
    std::string s = strN(v, l.width, l.dec);
    if (!s.empty() && s[0] == '*') s.clear();
    return fillTemplate(p.templ, s, p);
}

std::string defaultBody(double v, int width, int dec, const Picture& p) {
    std::string s = strDefault(v, width, dec);
    std::replace(s.begin(), s.end(), '.', pictureDecimalChar(p));
    return s;
}

// Parentheses around a negative number: '(' on the first position (@() or just before
// the first digit (@)), ')' appended.
std::string parenthesize(std::string body, bool beforeDigits, char point) {
    if (body.empty()) return "()";
    std::size_t pos = 0;
    if (beforeDigits) {
        const std::size_t first = body.find_first_of(std::string("0123456789") + point);
        if (first != std::string::npos && first > 0) pos = first - 1;
    }
    body[pos] = '(';
    return body + ')';
}

// ---- characters ---------------------------------------------------------------------

bool isCharPos(char t) { return std::string_view("9#ANX!LY").find(t) != std::string_view::npos; }

char charFor(char t, char c, bool fUpper) {
    if (t == 'Y') return c == 't' || c == 'T' || c == 'y' || c == 'Y' ? 'Y' : 'N';
    return t == '!' || fUpper ? upper850(c) : c;
}

std::string fillCharTemplate(std::string_view value, std::string_view templ, const Picture& p) {
    std::string out;
    std::size_t k = 0;
    for (char t : templ) {
        if (!p.fR && k >= value.size()) break;
        if (isCharPos(t)) {
            out += k < value.size() ? charFor(t, value[k++], p.fUpper) : ' ';
        } else {
            out += t;
            if (!p.fR) ++k;
        }
    }
    return out;
}

}  // namespace

std::string transformN(double v, int width, int dec, std::string_view pic) {
    const Picture p = Picture::parse(pic);
    const bool negative = v < 0;
    const bool unsignedForm = negative && (p.fParen || p.fParenRight || p.fX);
    const double shown = unsignedForm ? -v : v;
    std::string out = p.hasTemplate() ? templateBody(shown, p) : defaultBody(shown, width, dec, p);
    if (negative && (p.fParen || p.fParenRight))
        out = parenthesize(out, !p.fParen, pictureDecimalChar(p));
    if (negative && p.fX) out += " DB";
    if (v > 0 && p.fC) out += " CR";
    if (p.fB) out = leftJustify(out);
    if (p.fZ && v == 0) out = blanked(out);
    return out;
}

std::string transformC(std::string_view value, std::string_view pic) {
    const Picture p = Picture::parse(pic);
    const std::string templ = p.fD ? dateTemplate() : p.templ;
    std::string out = templ.empty() ? std::string(value) : fillCharTemplate(value, templ, p);
    if (templ.empty() && p.fUpper) out = upper(out);
    if (p.fB) out = leftJustify(out);
    if (p.fZ) out = blanked(out);
    if (p.scrollWidth > 0 && static_cast<int>(out.size()) > p.scrollWidth) out.resize(p.scrollWidth);
    return out;
}

std::string transformD(DayNum d, std::string_view pic) {
    const Picture p = Picture::parse(pic);
    const bool dateLetters = p.templ.find_first_of("dDmMyY") != std::string::npos;
    std::string out = dateLetters ? formatDate(d, p.templ) : dtoc(d);
    if (p.fE && out.size() >= 5) {
        std::swap(out[0], out[3]);
        std::swap(out[1], out[4]);
    }
    if (p.fZ) out = blanked(out);
    return out;
}

std::string transformL(bool b, std::string_view pic) {
    const Picture p = Picture::parse(pic);
    auto shown = [b](char t) -> char {
        if (t == 'L' || t == '#') return b ? 'T' : 'F';
        if (t == 'Y') return b ? 'Y' : 'N';
        return t;
    };
    std::string out;
    if (!p.hasTemplate()) {
        out = b ? "T" : "F";
    } else if (!p.fR) {
        out = std::string(1, shown(p.templ[0]));
    } else {
        bool used = false;
        for (char t : p.templ) {
            const bool pos = t == 'L' || t == '#' || t == 'Y';
            out += pos ? (used ? ' ' : shown(t)) : t;
            used = used || pos;
        }
    }
    if (p.fZ) out = blanked(out);
    return out;
}

}  // namespace zev

#include "platform/base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/base/settings.h"

namespace zev {

namespace {

constexpr int kSignificantDigits = 16;

// |value| = 0.digits x 10^point; no digits means zero.
struct Decimal {
    std::string digits;
    int point = 0;
};

void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

// Keeps the first `keep` digits, rounding half up on the dropped rest.
void roundToDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d = Decimal{};
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i];
        }
    }
    stripTrailingZeros(d);
}

// The shortest decimal form that reads back as |v|, cut to 16 significant digits.
Decimal toDecimal(double v) {
    Decimal d;
    if (v == 0 || !std::isfinite(v)) return d;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string_view text(buf, res.ptr - buf);
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.digits += c;
    d.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
    stripTrailingZeros(d);
    roundToDigits(d, kSignificantDigits);
    return d;
}

Decimal roundedDecimal(double v, int dec) {
    Decimal d = toDecimal(v);
    // Far beyond the digits a double has, any dec gives the same: clamped, so the sum
    // stays an int.
    const long long keep = static_cast<long long>(d.point) + dec;
    roundToDigits(d, static_cast<int>(std::clamp(keep, -1LL, 1000LL)));
    return d;
}

std::string integerPart(const Decimal& d) {
    if (d.point <= 0) return "0";
    std::string s;
    for (int i = 0; i < d.point; ++i) s += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    return s;
}

std::string fractionPart(const Decimal& d, int dec) {
    std::string s;
    for (int i = 0; i < dec; ++i) {
        const int idx = d.point + i;
        s += idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[idx] : '0';
    }
    return s;
}

// The unpadded text; `dropZero` leaves out a lone "0" before the point.
std::string plainText(double v, int dec, bool dropZero) {
    const Decimal d = roundedDecimal(v, dec);
    std::string s = v < 0 && !d.digits.empty() ? "-" : "";
    const std::string ip = integerPart(d);
    if (!(dropZero && ip == "0" && dec > 0)) s += ip;
    if (dec > 0) s += '.' + fractionPart(d, dec);
    return s;
}

// Whole numbers below 10^15 (order numbers, counters, amounts without cents) are exact in a
// double and print as their integer: written straight into the padded result. Empty when
// the number is not such a whole number or does not fit, so the general path decides.
std::string fittedWhole(double v, int width, int dec) {
    if (!(std::fabs(v) < 1e15) || v != std::trunc(v) || width > 64) return {};
    const long long n = static_cast<long long>(v);
    char digits[24];
    const auto res = std::to_chars(digits, digits + sizeof digits, n);
    const int len = static_cast<int>(res.ptr - digits);
    const int total = len + (dec > 0 ? dec + 1 : 0);
    if (total > width) return {};
    std::string s(static_cast<size_t>(width), ' ');
    char* out = s.data() + (width - total);
    std::memcpy(out, digits, static_cast<size_t>(len));
    if (dec > 0) {
        out[len] = '.';
        std::memset(out + len + 1, '0', static_cast<size_t>(dec));
    }
    return s;
}

// Str() that reports "does not fit" as an empty result.
std::string fitted(double v, int width, int dec) {
    if (!std::isfinite(v)) return {};
    if (std::string s = fittedWhole(v, width, dec); !s.empty()) return s;
    std::string s = plainText(v, dec, false);
    if (static_cast<int>(s.size()) > width) s = plainText(v, dec, true);
    if (static_cast<int>(s.size()) > width) return {};
    return std::string(width - s.size(), ' ') + s;
}

}  // namespace

double roundHalfAway(double v, int dec) {
    const Decimal d = roundedDecimal(v, dec);
    if (d.digits.empty()) return 0.0;
    const std::string text = "0." + d.digits + "e" + std::to_string(d.point);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return v < 0 ? -out : out;
}

std::string numberText(double v, int dec) {
    if (!std::isfinite(v)) return "*";
    return plainText(v, dec < 0 ? 0 : dec, false);
}

std::string strN(double v, int width, int dec) {
    if (width < 1) return {};
    if (dec < 0) dec = 0;
    std::string s = fitted(v, width, dec);
    return s.empty() ? std::string(width, '*') : s;
}

std::string strDefault(double v, int width, int dec) {
    if (dec < 0) dec = 0;
    if (settings().fixed) {
        const int intWidth = width - (dec > 0 ? dec + 1 : 0);
        dec = settings().decimals < 0 ? 0 : settings().decimals;
        width = intWidth + (dec > 0 ? dec + 1 : 0);
    }
    std::string s = width < 1 ? std::string() : fitted(v, width, dec);
    return s.empty() ? numberText(v, dec) : s;
}

std::string strZero(double v, int width, int dec) {
    std::string s = strN(v, width, dec);
    const std::size_t blanks = s.find_first_not_of(' ');
    if (blanks == std::string::npos || blanks == 0) return s;
    if (s[blanks] == '-') return '-' + std::string(blanks, '0') + s.substr(blanks + 1);
    return std::string(blanks, '0') + s.substr(blanks);
}

double val(std::string_view s, int* width, int* dec) {
    if (width) *width = s.empty() ? 10 : static_cast<int>(s.size());
    if (dec) {
        const std::size_t p = s.find('.');
        *dec = p == std::string_view::npos ? 0 : static_cast<int>(s.size() - p - 1);
    }
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    std::string number;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) number += s[i++];
    bool point = false, anyDigit = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') anyDigit = true;
        else if (c == '.' && !point) point = true;
        else break;
        number += c;
    }
    if (!anyDigit) return 0.0;
    double out = 0;
    const char* first = number.data() + (number[0] == '+' ? 1 : 0);
    std::from_chars(first, number.data() + number.size(), out);
    return out;
}

}  // namespace zev

#include "platform/xbp/get_mask.h"

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/settings.h"

namespace zev::xbp {

namespace {

// Template position past the end of a template: a literal that is never editable.
constexpr char kPastTemplate = '\x01';

bool isDigitPos(char t) { return t == '9' || t == '#' || t == '$' || t == '*'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isDateLetter(char c) { return std::string_view("dDmMyY").find(c) != std::string_view::npos; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The function letters without those that only make sense for display: @B moves blanks,
// @Z blanks the whole text (editing it would lose the value), @S cuts the text.
std::string editFunctions(const std::string& functions) {
    std::string out;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const char c = functions[i];
        if (c == 'S') {
            while (i + 1 < functions.size() && isDigit(functions[i + 1])) ++i;
            continue;
        }
        if (c != 'B' && c != 'Z') out += c;
    }
    return out;
}

}  // namespace

GetMask::GetMask(const Value& picture, char type, const Value& value) : type_(type) {
    pic_ = Picture::parse(picture.isChar() ? std::string_view(picture.str()) : std::string_view());
    if (pic_.hasTemplate()) templ_ = pic_.templ;
    else if (type == 'N') templ_ = numericTemplate(value.isNum() ? value.width() : 10, value.dec());
    else if (type == 'D') templ_ = dateTemplate();
}

std::string GetMask::editPicture() const {
    const std::string funcs = editFunctions(pic_.functions);
    if (funcs.empty()) return templ_;
    return "@" + funcs + " " + templ_;
}

std::string GetMask::format(const Value& v) const {
    switch (type_) {
        case 'C': return transformC(v.str(), editPicture());
        case 'N': return transformN(v.n(), v.width(), v.dec(), editPicture());
        case 'D': return transformD(v.d(), editPicture());
        case 'L': return transformL(v.l(), editPicture());
        default: return {};
    }
}

char GetMask::templAt(std::size_t i) const {
    if (i < templ_.size()) return templ_[i];
    return templ_.empty() ? 0 : kPastTemplate;
}

bool GetMask::editable(std::string_view buffer, int i) const {
    return i >= 0 && i < static_cast<int>(buffer.size()) && isEditablePos(templAt(i), type_);
}

bool GetMask::accepts(int i, unsigned char c) const { return pictureAccepts(templAt(i), type_, c); }

char GetMask::storeChar(int i, unsigned char c) const {
    return pictureStoreChar(templAt(i), type_, pic_.fUpper, c);
}

int GetMask::firstEditable(std::string_view buffer) const { return nextEditable(buffer, -1); }

int GetMask::lastEditable(std::string_view buffer) const {
    return prevEditable(buffer, static_cast<int>(buffer.size()));
}

int GetMask::nextEditable(std::string_view buffer, int i) const {
    for (int k = i + 1; k < static_cast<int>(buffer.size()); ++k)
        if (editable(buffer, k)) return k;
    return -1;
}

int GetMask::prevEditable(std::string_view buffer, int i) const {
    for (int k = std::min(i, static_cast<int>(buffer.size())) - 1; k >= 0; --k)
        if (editable(buffer, k)) return k;
    return -1;
}

int GetMask::runEnd(std::string_view buffer, int i) const {
    while (editable(buffer, i + 1)) ++i;
    return i;
}

int GetMask::decimalIndex(std::string_view buffer) const {
    const std::size_t p = templ_.find('.');
    if (type_ != 'N' || p == std::string::npos || p >= buffer.size()) return static_cast<int>(buffer.size());
    return static_cast<int>(p);
}

std::string GetMask::blank(std::string_view buffer) const {
    if (type_ == 'D') return transformD(0, editPicture());
    std::string out(buffer);
    const int point = decimalIndex(buffer);
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const char t = templAt(i);
        if (editable(buffer, i)) out[i] = ' ';
        else if (type_ != 'N') continue;
        else if (i == point) out[i] = pictureDecimalChar(pic_);
        else if (t == ',') out[i] = pictureThousandsChar(pic_);
        else if (t == kPastTemplate) out[i] = ' ';
    }
    return out;
}

Value GetMask::unTransform(std::string_view buffer, const Value& original) const {
    switch (type_) {
        case 'C': return textFrom(buffer, original);
        case 'N': return numberFrom(buffer, original);
        case 'D': return Value::date(dateFrom(buffer));
        case 'L':
            for (int i = 0; i < static_cast<int>(buffer.size()); ++i) {
                const char c = upper850(buffer[i]);
                if (editable(buffer, i) && (c == 'T' || c == 'Y')) return Value(true);
            }
            return Value(false);
        default: return original;
    }
}

Value GetMask::textFrom(std::string_view buffer, const Value& original) const {
    std::string out;
    if (pic_.fR && !templ_.empty()) {
        for (int i = 0; i < static_cast<int>(buffer.size()); ++i)
            if (editable(buffer, i)) out += buffer[i];
    } else {
        out = std::string(buffer);
    }
    const std::string& orig = original.str();
    if (out.size() < orig.size()) out += orig.substr(out.size());
    return Value(out);
}

// Digits left to right, blanks after the decimal point as 0; a '-' or '(' that is not the
// template's own literal before the first digit, or "DB" at the end under @X, makes it negative.
Value GetMask::numberFrom(std::string_view buffer, const Value& original) const {
    std::string whole, fraction;
    bool point = false, negative = false, digitSeen = false;
    int intPositions = 0, decimals = 0;
    const int pointAt = decimalIndex(buffer);
    for (int i = 0; i < static_cast<int>(buffer.size()); ++i) {
        const char t = templAt(i), c = buffer[i];
        if (i == pointAt) {
            point = true;
        } else if (isDigitPos(t)) {
            ++(point ? decimals : intPositions);
            if (isDigit(c)) {
                (point ? fraction : whole) += c;
                digitSeen = true;
            } else if (c == ' ' && point) {
                fraction += '0';
            } else if ((c == '-' || c == '(') && !digitSeen) {
                negative = true;
            }
        } else if ((c == '-' || c == '(') && c != t && !digitSeen) {
            negative = true;
        }
    }
    const std::string_view trimmed = buffer.substr(0, buffer.find_last_not_of(' ') + 1);
    if (pic_.fX && trimmed.size() >= 2 && trimmed.substr(trimmed.size() - 2) == "DB") negative = true;
    double v = val((whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction));
    if (negative) v = -v;
    if (original.isNum() && original.dec() == decimals) return Value::num(v, original.width(), decimals);
    return Value::num(v, intPositions + (decimals > 0 ? decimals + 1 : 0), decimals);
}

// The date fields read by the template's own letters when it has them (DD.MM.YYYY), else by
// the date format; under @E day and month are swapped back first.
DayNum GetMask::dateFrom(std::string_view buffer) const {
    std::string text(buffer);
    if (pic_.fE && text.size() >= 5) {
        std::swap(text[0], text[3]);
        std::swap(text[1], text[4]);
    }
    if (templ_.find_first_of("dDmMyY") == std::string::npos) return ctod(text);
    std::string fields[3];  // d, m, y
    for (std::size_t i = 0; i < text.size() && i < templ_.size(); ++i) {
        if (!isDateLetter(templ_[i]) || !isDigit(text[i])) continue;
        const char letter = lowerAscii(templ_[i]);
        fields[letter == 'd' ? 0 : letter == 'm' ? 1 : 2] += text[i];
    }
    std::string ordered;
    for (char f : settings().dateFormat) {
        const char letter = lowerAscii(f);
        if (!isDateLetter(letter) || (!ordered.empty() && ordered.back() == letter)) continue;
        ordered += letter;
    }
    std::string inFormatOrder;
    for (char letter : ordered) {
        const std::string& digits = fields[letter == 'd' ? 0 : letter == 'm' ? 1 : 2];
        inFormatOrder += (digits.empty() ? "0" : digits) + "/";
    }
    return ctod(inFormatOrder);
}

// Bad: not the blank date, and either no possible date or a field (a run of editable
// positions) left without any digit, which CToD would quietly fill in.
bool GetMask::badDate(std::string_view buffer) const {
    if (type_ != 'D' || buffer == blank(buffer)) return false;
    if (dateFrom(buffer) == 0) return true;
    for (int i = firstEditable(buffer); i >= 0; i = nextEditable(buffer, runEnd(buffer, i))) {
        const int end = runEnd(buffer, i);
        bool digit = false;
        for (int k = i; k <= end; ++k) digit = digit || isDigit(buffer[k]);
        if (!digit) return true;
    }
    return false;
}

}  // namespace zev::xbp

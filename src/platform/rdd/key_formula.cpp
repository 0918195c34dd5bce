#include "platform/rdd/key_formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/rdd/field_codec.h"

namespace zev::rdd {

namespace {

// A small scanner over the expression: names, integers and punctuation, blanks skipped.
class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) {}
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    bool done() {
        blanks();
        return i_ >= s_.size();
    }
    bool take(char c) {
        blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    std::string name() {
        blanks();
        size_t b = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
        std::string n = s_.substr(b, i_ - b);
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return n;
    }
    std::optional<int> integer() {
        blanks();
        size_t b = i_;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        if (b == i_ || i_ - b > 3) return std::nullopt;
        return std::stoi(s_.substr(b, i_ - b));
    }

private:
    const std::string& s_;
    size_t i_ = 0;
};

// Where a key's text goes: the whole of it into a string, or cut at the key size straight
// into the key's bytes (an index build, key after key).
class StringOut {
public:
    explicit StringOut(std::string& s) : s_(s) {}
    void put(const char* b, size_t n) { s_.append(b, n); }
    void fill(size_t n, char c) { s_.append(n, c); }
    // A character field's bytes, a zero byte read as a blank, upper-cased when asked.
    void text(const char* b, size_t n, bool upper) {
        const size_t at = s_.size();
        s_.append(b, n);
        if (std::memchr(b, '\0', n))
            for (size_t i = at; i < s_.size(); ++i)
                if (s_[i] == '\0') s_[i] = ' ';
        if (upper)
            for (size_t i = at; i < s_.size(); ++i) s_[i] = upper850(s_[i]);
    }
    bool full() const { return false; }

private:
    std::string& s_;
};

class BufferOut {
public:
    BufferOut(char* b, size_t size) : b_(b), size_(size) {}
    void put(const char* b, size_t n) {
        n = std::min(n, size_ - at_);
        std::memcpy(b_ + at_, b, n);
        at_ += n;
    }
    void fill(size_t n, char c) {
        n = std::min(n, size_ - at_);
        std::memset(b_ + at_, c, n);
        at_ += n;
    }
    void text(const char* b, size_t n, bool upper) {
        n = std::min(n, size_ - at_);
        char* out = b_ + at_;
        for (size_t i = 0; i < n; ++i) {
            const char c = b[i] ? b[i] : ' ';
            out[i] = upper ? upper850(c) : c;
        }
        at_ += n;
    }
    bool full() const { return at_ >= size_; }
    // Blanks up to the key size.
    void pad() { fill(size_ - at_, ' '); }

private:
    char* b_;
    size_t size_, at_ = 0;
};

template <class Out>
void putText(Out& out, const std::string& s) {
    out.put(s.data(), s.size());
}

// Str(v, width, 0) for whole numbers without the general formatter; anything else goes to it.
template <class Out>
void putStr(double v, int width, int dec, Out& out) {
    if (dec == 0 && std::fabs(v) < 1e15 && v == std::trunc(v)) {
        char digits[24];
        int n = 0;
        long long x = static_cast<long long>(std::fabs(v));
        do {
            digits[n++] = static_cast<char>('0' + x % 10);
            x /= 10;
        } while (x);
        if (v < 0) digits[n++] = '-';
        if (n <= width) {
            std::reverse(digits, digits + n);
            out.fill(static_cast<size_t>(width - n), ' ');
            out.put(digits, static_cast<size_t>(n));
            return;
        }
    }
    putText(out, strN(v, width, dec));
}

// Str(v, width, 0) of a number field's bytes that hold a plain whole number as Str() writes
// it (blanks, an optional minus, digits without a leading zero): those digits, right-aligned,
// without reading the number. False for anything else, which takes the general way.
template <class Out>
bool putPlainInteger(const char* b, size_t len, int width, Out& out) {
    size_t i = 0, end = len;
    while (i < end && (b[i] == ' ' || b[i] == '\0')) ++i;
    while (end > i && (b[end - 1] == ' ' || b[end - 1] == '\0')) --end;
    const bool minus = i < end && b[i] == '-';
    const size_t first = i + (minus ? 1 : 0), digits = end - first;
    if (digits == 0 || digits > 15 || (b[first] == '0' && (digits > 1 || minus))) return false;
    for (size_t k = first; k < end; ++k)
        if (b[k] < '0' || b[k] > '9') return false;
    const size_t n = end - i;
    if (n > static_cast<size_t>(width)) return false;
    out.fill(static_cast<size_t>(width) - n, ' ');
    out.put(b + i, n);
    return true;
}

}  // namespace

std::optional<KeyFormula> KeyFormula::compile(const std::string& expression, const DbfStructure& s) {
    KeyFormula f;
    f.fields_ = s.fields();
    Scanner sc(expression);
    auto fieldOf = [&](const std::string& name, char type) {
        int i = s.fieldIndex(name);
        return i >= 0 && f.fields_[i].type == type ? i : -1;
    };
    do {
        std::string name = sc.name();
        if (name.empty()) return std::nullopt;
        Part p{Op::Field, -1};
        if (sc.take('(')) {
            std::string arg = sc.name();
            if (name == "UPPER") {
                p = {Op::Upper, fieldOf(arg, 'C')};
            } else if (name == "DTOS" || name == "DTOC") {
                p = {name == "DTOS" ? Op::DToS : Op::DToC, fieldOf(arg, 'D')};
            } else if (name == "STR") {
                p = {Op::Str, fieldOf(arg, 'N')};
                if (!sc.take(',')) return std::nullopt;
                auto w = sc.integer();
                if (!w) return std::nullopt;
                p.width = *w;
                if (sc.take(',')) {
                    auto d = sc.integer();
                    if (!d) return std::nullopt;
                    p.dec = *d;
                }
            } else {
                return std::nullopt;
            }
            if (p.field < 0 || !sc.take(')')) return std::nullopt;
        } else {
            int i = s.fieldIndex(name);
            if (i < 0 || f.fields_[i].type == 'M') return std::nullopt;
            p.field = i;
        }
        f.parts_.push_back(p);
    } while (sc.take('+'));
    if (!sc.done()) return std::nullopt;
    const Part& first = f.parts_.front();
    f.type_ = first.op == Op::Field ? f.fields_[first.field].type : 'C';
    // Only character parts can be added; a lone field may be of any key type.
    if (f.parts_.size() > 1)
        for (const Part& p : f.parts_)
            if (p.op == Op::Field && f.fields_[p.field].type != 'C') return std::nullopt;
    return f;
}

template <class Out>
void KeyFormula::putPart(const Part& p, const char* record, Out& out) const {
    const DbfField& field = fields_[p.field];
    const char* b = record + field.offset;
    const size_t len = field.len;
    switch (p.op) {
    case Op::Field:
        switch (field.type) {
        case 'C': out.text(b, len, false); return;
        case 'N':
            if (field.dec == 0 && putPlainInteger(b, len, static_cast<int>(field.len), out)) return;
            putStr(decodeNumber(b, len), field.len, field.dec, out);
            return;
        case 'D': putText(out, dtos(zev::stod(std::string_view(b, 8)))); return;
        case 'L': out.fill(1, (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y') ? 'T' : 'F'); return;
        }
        return;
    case Op::Upper: out.text(b, len, true); return;
    case Op::Str:
        if (p.dec == 0 && putPlainInteger(b, len, p.width, out)) return;
        putStr(decodeNumber(b, len), p.width, p.dec, out);
        return;
    case Op::DToS: putText(out, dtos(zev::stod(std::string_view(b, 8)))); return;
    case Op::DToC: putText(out, dtoc(zev::stod(std::string_view(b, 8)))); return;
    }
}

void KeyFormula::evaluate(const char* record, std::string& out) const {
    out.clear();
    StringOut to(out);
    for (const Part& p : parts_) putPart(p, record, to);
}

void KeyFormula::write(const char* record, char* out, size_t size) const {
    BufferOut to(out, size);
    for (const Part& p : parts_) {
        if (to.full()) break;
        putPart(p, record, to);
    }
    to.pad();
}

}  // namespace zev::rdd

#include "platform/base/cp850.h"
#include "platform/rdd/field_codec.h"

#include <charconv>
#include <cstring>

#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {

[[noreturn]] void wrongType(const DbfField& f, const Value& v, const std::string& fileName) {
    ErrorInfo e;
    e.genCode = EG_DATATYPE;
    e.subCode = 1020;
    e.subSystem = "DBFNTX";
    e.description = "Falscher Datentyp für Feld "_cp + f.name;
    e.operation = "FieldPut";
    e.fileName = fileName;
    e.args = {v};
    throw RtError(std::move(e));
}

void putRight(char* bytes, size_t len, const std::string& text) {
    std::memset(bytes, ' ', len);
    size_t n = std::min(len, text.size());
    std::memcpy(bytes + len - n, text.data() + text.size() - n, n);
}

}  // namespace

double decodeNumber(const char* bytes, size_t len) {
    size_t i = 0;
    while (i < len && (bytes[i] == ' ' || bytes[i] == '\0')) ++i;
    if (i == len || bytes[i] == '*') return 0;
    double v = 0;
    const char* end = bytes + len;
    while (end > bytes + i && (end[-1] == ' ' || end[-1] == '\0')) --end;
    auto res = std::from_chars(bytes + i, end, v);
    if (res.ec != std::errc()) return zev::val(std::string_view(bytes + i, end - bytes - i));
    return v;
}

uint32_t memoBlock(const char* bytes) {
    uint64_t b = 0;
    for (int i = 0; i < 10; ++i)
        if (bytes[i] >= '0' && bytes[i] <= '9') b = b * 10 + static_cast<uint64_t>(bytes[i] - '0');
    // Ten digits can exceed 32 bits: such a number is no block of any memo file.
    return b > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(b);
}

Value decodeField(const DbfField& f, const char* bytes, const MemoFile* memo) {
    switch (f.type) {
    case 'C': {
        // Usually no zero byte: the value is made straight from the record bytes.
        if (!std::memchr(bytes, '\0', f.len)) return Value(std::string_view(bytes, f.len));
        std::string s(bytes, f.len);
        for (char& c : s)
            if (c == '\0') c = ' ';
        return Value(std::move(s));
    }
    case 'N': return Value::num(decodeNumber(bytes, f.len), f.len, f.dec);
    case 'D': {
        std::string_view t(bytes, 8);
        return Value::date(t == "00000000" ? 0 : zev::stod(t));
    }
    case 'L': {
        char c = bytes[0];
        return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'M': {
        uint32_t block = memoBlock(bytes);
        return Value(memo && block ? memo->read(block) : std::string());
    }
    }
    return {};
}

void encodeField(const DbfField& f, const Value& value, char* bytes, MemoFile* memo,
                 const std::string& fileName) {
    const Value& v = value.deref();
    switch (f.type) {
    case 'C': {
        if (!v.isChar()) wrongType(f, v, fileName);
        size_t n = std::min<size_t>(f.len, v.str().size());
        std::memcpy(bytes, v.str().data(), n);
        std::memset(bytes + n, ' ', f.len - n);
        return;
    }
    case 'N': {
        if (!v.isNum()) wrongType(f, v, fileName);
        std::string text = strN(v.n(), f.len, f.dec);
        std::memcpy(bytes, text.data(), f.len);
        if (text.find_first_not_of('*') == std::string::npos) {
            ErrorInfo e;
            e.genCode = EG_DATAWIDTH;
            e.subCode = 1021;
            e.subSystem = "DBFNTX";
            e.description = "Zahl zu groß für Feld "_cp + f.name;
            e.operation = "FieldPut";
            e.fileName = fileName;
            e.args = {v};
            e.canDefault = true;
            raiseError(e);
        }
        return;
    }
    case 'D': {
        if (!v.isDate()) wrongType(f, v, fileName);
        std::memcpy(bytes, dtos(v.d()).data(), 8);
        return;
    }
    case 'L':
        if (!v.isLogical()) wrongType(f, v, fileName);
        bytes[0] = v.l() ? 'T' : 'F';
        return;
    case 'M': {
        if (!v.isChar()) wrongType(f, v, fileName);
        if (!memo) fail(EG_WRITE, 1011, "Memodatei fehlt", fileName);
        uint32_t old = memoBlock(bytes);
        if (old && memo->read(old) == v.str()) return;
        uint32_t block = memo->write(v.str(), old);
        putRight(bytes, 10, block ? std::to_string(block) : std::string());
        return;
    }
    }
}

}  // namespace zev::rdd

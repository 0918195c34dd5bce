#include "sheets/sheet_tables.h"

#include <cctype>

#include "platform/base/cp850.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/macro/macro.h"
#include "platform/rdd/file_names.h"
#include "platform/rt/error.h"

namespace zev::sheets {

Value rowGet(const Value& row, SheetCol c) {
    if (!row.isArray()) return {};
    return row.at(c);
}

void rowSet(const Value& row, SheetCol c, const Value& v) {
    if (!row.isArray()) return;
    auto& items = row.arr()->items;
    if (items.size() < c) items.resize(c);
    items[c - 1] = v;
}

std::string rowStr(const Value& row, SheetCol c) {
    Value v = rowGet(row, c);
    return v.isChar() ? v.str() : std::string();
}

double rowNum(const Value& row, SheetCol c) {
    Value v = rowGet(row, c);
    return v.isNum() ? v.n() : 0.0;
}

Value makeRow(std::vector<Value> values) {
    values.resize(kRowSize);
    return Value::array(std::move(values));
}

std::string trimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string trimBoth(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return trimRight(s.substr(b));
}

namespace {

Value fieldByName(rdd::WorkArea& area, std::string_view name) {
    int pos = area.fieldPos(name);
    return pos > 0 ? area.fieldGet(pos) : Value();
}

std::string textField(rdd::WorkArea& area, std::string_view name) {
    Value v = fieldByName(area, name);
    return v.isChar() ? v.str() : std::string();
}

Value numField(rdd::WorkArea& area, std::string_view name) {
    Value v = fieldByName(area, name);
    return v.isNum() ? v : Value(0);
}

double number3(const std::string& s, size_t from) {
    return from < s.size() ? val(std::string_view(s).substr(from, 3)) : 0.0;
}

}  // namespace

Value readSheetRow(rdd::WorkArea& area) {
    return makeRow({Value(trimRight(textField(area, "seite"))), Value(trimRight(textField(area, "na"))),
                    Value(trimRight(textField(area, "prompt"))), Value(textField(area, "text")),
                    numField(area, "tfont"), Value(textField(area, "bereich")),
                    Value(trimRight(textField(area, "feld"))), numField(area, "ffont"),
                    numField(area, "zeile"), numField(area, "spalte")});
}

bool tableExists(std::string_view name) {
    try {
        return rdd::findFile(name, ".dbf").has_value();
    } catch (const RtError&) {
        return true;  // several names differing in case: the open reports it
    }
}

PrinterRecord readPrinterRecord(rdd::WorkArea& area, std::string_view cDrucker) {
    static const char* const kHp[] = {"hpnorm", "hp12p", "hp14p", "hpres1", "hpres2", "hpres3", "hpres4"};
    static const char* const kEp[] = {"epnorm", "ep12p", "ep14p", "epres1", "epres2", "epres3", "epres4"};
    bool hp = upper(cDrucker).starts_with("HP");
    PrinterRecord rec;
    for (const char* name : hp ? kHp : kEp) rec.fonts.push_back(trimRight(textField(area, name)));
    std::string res5 = textField(area, hp ? "hpres5" : "epres5");
    rec.offsetY = number3(res5, 0);
    rec.offsetX = number3(res5, 3);
    rec.rowPitch = number3(res5, 6);
    rec.colPitch = number3(res5, 9);
    return rec;
}

Value fontList(const PrinterRecord& rec) {
    std::vector<Value> items;
    for (const auto& f : rec.fonts) items.emplace_back(f);
    return Value::array(std::move(items));
}

bool isPlainName(std::string_view feld) {
    std::string s = trimBoth(feld);
    if (s.empty()) return false;
    auto c0 = static_cast<unsigned char>(s[0]);
    if (!(std::isalpha(c0) || c0 == '_')) return false;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (!(std::isalnum(c) || c == '_')) return false;
    }
    return true;
}

Value paramTextValue(const std::string& text) {
    if (!text.starts_with("&")) return Value(text);
    std::string expr = trimBoth(std::string_view(text).substr(1, 69));
    return evalSheetExpr(expr);
}

bool valueAsText(const Value& v, std::string& out) {
    if (v.isChar()) {
        out = v.str();
    } else if (v.isNum()) {
        out = strDefault(v.n(), v.width(), v.dec());
    } else if (v.isDate()) {
        out = dtoc(v.d());
    } else {
        return false;
    }
    return true;
}

Value evalSheetExpr(std::string_view text) {
    try {
        return macro::eval(text);
    } catch (const RtError& e) {
        return raiseError(e.info());
    }
}

}  // namespace zev::sheets

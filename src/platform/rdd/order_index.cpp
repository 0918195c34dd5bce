#include "platform/base/cp850.h"
#include "platform/rdd/order_index.h"

#include <algorithm>
#include <cstring>

#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/rdd/ntx_key.h"
#include "platform/rdd/rdd_error.h"
#include "platform/rt/error.h"
#include "platform/rt/read_only.h"

namespace zev::rdd {

using namespace zev::literals;

namespace {

[[noreturn]] void badKey(const std::string& expression, const std::string& fileName,
                         const std::string& why) {
    fail(EG_CORRUPTION, 1012, "Schlüsselausdruck \""_cp + expression + "\" nicht auswertbar: " + why,
         fileName);
}

}  // namespace

std::string encodeKey(const Value& value, char type, uint16_t size, uint16_t dec) {
    const Value& v = value.deref();
    if (v.valType() != type)
        fail(EG_DATATYPE, 1020, "Schlüsselwert hat falschen Typ"_cp, "", 0, "key");
    switch (type) {
    case 'C': {
        std::string k = v.str();
        k.resize(size, ' ');
        return k;
    }
    case 'N': return ntxNumericKey(strN(v.n(), size, dec));
    case 'D': return dtos(v.d());
    case 'L': return v.l() ? "T" : "F";
    }
    return {};
}

OrderIndex::KeySpec OrderIndex::probe(const std::string& expression, const std::string& fileName,
                                      const Evaluator& eval) {
    KeySpec s;
    Value v;
    try {
        s.expr = macro::compile(expression);
        ReadOnlyEvaluation readOnly;
        v = eval(s.expr).deref();
    } catch (const RtError& e) {
        badKey(expression, fileName, e.info().text());
    }
    s.type = v.valType();
    switch (s.type) {
    case 'C': s.size = static_cast<uint16_t>(std::min<size_t>(v.str().size(), 256)); break;
    case 'N':
        s.size = static_cast<uint16_t>(v.width() > 0 ? v.width() : 10);
        s.dec = static_cast<uint16_t>(v.dec());
        break;
    case 'D': s.size = 8; break;
    case 'L': s.size = 1; break;
    default: badKey(expression, fileName, std::string("Typ ") + s.type);
    }
    if (s.size == 0) badKey(expression, fileName, "Schlüssel der Länge 0"_cp);
    return s;
}

void OrderIndex::KeySpec::fitFormula(const std::string& expression, const DbfStructure& table) {
    formula = KeyFormula::compile(expression, table);
    if (!formula || formula->type() != type) {
        formula.reset();
        return;
    }
    // A lone numeric field gives its text in the field's width; other sizes need the evaluator.
    if (type == 'N') {
        size_t b = expression.find_first_not_of(' '), e = expression.find_last_not_of(' ');
        int i = b == std::string::npos ? -1 : table.fieldIndex(expression.substr(b, e - b + 1));
        const DbfField* f = i >= 0 ? &table.fields()[i] : nullptr;
        if (!f || f->len != size || f->dec != dec) formula.reset();
    }
}

std::string OrderIndex::KeySpec::keyOf(const char* record, const Evaluator& eval) const {
    if (!formula) {
        // A key expression is stored in the index file: it may read, never change anything.
        ReadOnlyEvaluation readOnly;
        return encodeKey(eval(expr), type, size, dec);
    }
    std::string text;
    formula->evaluate(record, text);
    switch (type) {
    case 'C': text.resize(size, ' '); return text;
    case 'N': return ntxNumericKey(text);
    default: return text;
    }
}

void OrderIndex::KeySpec::writeKey(const char* record, const Evaluator& eval, std::string& scratch,
                                   char* out) const {
    if (formula && formula->type() == 'C') {
        formula->write(record, out, size);
        return;
    }
    if (formula) {
        formula->evaluate(record, scratch);
        if (type == 'N') ntxNumericKeyInPlace(scratch.data(), scratch.size());
    } else {
        scratch = keyOf(record, eval);
    }
    const size_t take = std::min<size_t>(scratch.size(), size);
    std::memcpy(out, scratch.data(), take);
    std::memset(out + take, ' ', size - take);
}

std::string OrderIndex::recordKey(const char* record, const Evaluator& eval) const {
    try {
        return spec_.keyOf(record, eval);
    } catch (const RtError& e) {
        if (!e.info().fileName.empty()) throw;
        fail(e.info().genCode, e.info().subCode, e.info().description, path(), 0, expression());
    }
}

std::unique_ptr<OrderIndex> OrderIndex::open(const std::string& path, bool shared, bool readOnly,
                                             const DbfStructure& table, const Evaluator& eval) {
    std::unique_ptr<OrderIndex> o(new OrderIndex);
    o->file_ = NtxFile::open(path, shared, readOnly);
    const NtxHeader& h = o->file_->header();
    o->spec_ = probe(h.expression, path, eval);
    if (o->spec_.type == 'C' && o->spec_.size != h.keySize)
        o->spec_.size = h.keySize;  // keys are cut or padded to the file's size
    if (o->spec_.type == 'N') {
        o->spec_.size = h.keySize;
        o->spec_.dec = h.keyDec;
    }
    if ((o->spec_.type == 'D' && h.keySize != 8) || (o->spec_.type == 'L' && h.keySize != 1))
        badKey(h.expression, path, "Schlüssellänge passt nicht zum Typ"_cp);
    o->spec_.fitFormula(h.expression, table);
    return o;
}

std::string OrderIndex::keyOf(const Value& v) const {
    try {
        return encodeKey(v, spec_.type, spec_.size, spec_.dec);
    } catch (const RtError& e) {
        fail(e.info().genCode, e.info().subCode, e.info().description, path(), 0, expression());
    }
}

std::string OrderIndex::seekKeyOf(const Value& value) const {
    const Value& v = value.deref();
    if (spec_.type == 'C' && v.isChar()) return v.str().substr(0, spec_.size);
    return keyOf(v);
}

}  // namespace zev::rdd

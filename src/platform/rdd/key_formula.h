// Index keys computed straight from record bytes for the key forms the tables use: a field,
// Upper(field), Str(field, w[, d]), DToS(field), DToC(field), and sums (+) of character
// parts. The result equals what the expression evaluator gives; any other expression is
// left to the evaluator. Index builds over large tables are the reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rdd/dbf_structure.h"

namespace zev::rdd {

class KeyFormula {
public:
    // A formula for the expression over this structure, or nothing when the expression has
    // another form (or names something that is not a field of the right type).
    static std::optional<KeyFormula> compile(const std::string& expression, const DbfStructure& s);

    // The key value's text: for a character result the text itself (not yet cut or padded),
    // for a bare numeric field the number as Str() with the field's width and decimals, for
    // a bare date field YYYYMMDD, for a logical field "T"/"F".
    void evaluate(const char* record, std::string& out) const;
    // For a character result: the same text cut or padded with blanks to `size` bytes,
    // written straight to `out` (an index build, key after key).
    void write(const char* record, char* out, size_t size) const;
    // Type of the result: C, N, D or L.
    char type() const { return type_; }

private:
    enum class Op { Field, Upper, Str, DToS, DToC };
    struct Part {
        Op op;
        int field;  // index into fields_ (-1 = none)
        int width = 0;
        int dec = 0;
    };
    template <class Out>
    void putPart(const Part& p, const char* record, Out& out) const;

    std::vector<Part> parts_;
    std::vector<DbfField> fields_;
    char type_ = 'C';
};

}  // namespace zev::rdd

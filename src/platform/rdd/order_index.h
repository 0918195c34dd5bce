// One open index order of a work area: the NTX file, its compiled key expression, the key
// type found by evaluating it, and the area's cursor in it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/macro/macro.h"
#include "platform/rdd/key_formula.h"
#include "platform/rdd/ntx_file.h"
#include "platform/rt/value.h"

namespace zev::rdd {

class OrderIndex {
public:
    // Evaluates the key expression on the area's current record.
    using Evaluator = std::function<Value(const macro::ExprPtr&)>;

    // Opens an index file; the key type comes from evaluating its expression with `eval`.
    // An expression that does not compile or evaluate is an error naming the file.
    static std::unique_ptr<OrderIndex> open(const std::string& path, bool shared, bool readOnly,
                                            const DbfStructure& table, const Evaluator& eval);
    // Compiles a key expression and finds its type and size (for index creation); keys of
    // the plain forms are then computed from the record bytes (key_formula.h).
    struct KeySpec {
        macro::ExprPtr expr;
        char type = 'C';
        uint16_t size = 0;
        uint16_t dec = 0;
        std::optional<KeyFormula> formula;

        // The key bytes of a record (the area's current record when the evaluator runs).
        std::string keyOf(const char* record, const Evaluator& eval) const;
        // The same key bytes, cut or padded with blanks to exactly `size` bytes, written to
        // `out`; `scratch` is working memory kept between calls (an index build over many
        // records allocates nothing per key).
        void writeKey(const char* record, const Evaluator& eval, std::string& scratch, char* out) const;
        // Keeps the formula only where it gives this spec's key exactly.
        void fitFormula(const std::string& expression, const DbfStructure& table);
    };
    static KeySpec probe(const std::string& expression, const std::string& fileName,
                         const Evaluator& eval);

    NtxFile& file() { return *file_; }
    const std::string& path() const { return file_->path(); }
    const std::string& expression() const { return file_->header().expression; }
    const KeySpec& spec() const { return spec_; }

    // Key bytes (exactly the key size) of a key value; a value of another type than the
    // index's is an error.
    std::string keyOf(const Value& v) const;
    // Search bytes for a seek: a character value as given (a prefix), others as keyOf.
    std::string seekKeyOf(const Value& v) const;
    // The key of a record that is the area's current one.
    std::string recordKey(const char* record, const Evaluator& eval) const;

    NtxCursor cursor;

private:
    std::unique_ptr<NtxFile> file_;
    KeySpec spec_;
};

// Key bytes of a value for a key of the given type, size and decimals.
std::string encodeKey(const Value& v, char type, uint16_t size, uint16_t dec);

}  // namespace zev::rdd

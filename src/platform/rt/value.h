// Values of the run-time: NIL, C (code-page-850 bytes), N (double with display width and
// decimals), D (day number), L, A (shared array), B (code block), O (object), and a
// by-reference cell for arguments passed with "@".
//
// A long text is held in one immutable buffer that every copy of the value shares (written
// only when its one holder appends to it), so filling an array with one long string costs
// the string once. The bytes of all such buffers are counted (sharedTextBytes()), so that
// what builds strings can refuse to build more than a bound. The element slots of all
// arrays are counted the same way (arrayBytes()).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zev {

class Value;
class Array;
class Block;
class Object;
class Args;

using ArrayPtr = std::shared_ptr<Array>;
using BlockPtr = std::shared_ptr<Block>;
using ObjectPtr = std::shared_ptr<Object>;
using VarCell = std::shared_ptr<Value>;

// The buffer of a long text, counted in sharedTextBytes() while it lives.
class SharedText {
public:
    explicit SharedText(std::string s);
    ~SharedText();
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;
    const std::string& text() const { return s_; }
    // Only for the buffer's one holder.
    void append(std::string_view more);

private:
    void recount();
    std::string s_;
    size_t counted_ = 0;
};
using TextPtr = std::shared_ptr<SharedText>;

// Texts from this length on are shared between copies.
constexpr size_t kSharedTextFrom = 256;
// The bytes held in shared text buffers by the whole process now.
size_t sharedTextBytes();
// The bytes a shared text of n bytes holds (its buffer and its own bookkeeping).
size_t sharedTextBytesOf(size_t n);

class Value {
public:
    enum class Type : uint8_t { Nil, Char, Num, Date, Logical, Array, Block, Object, Ref };

    Value() = default;
    Value(const char* s) : Value(std::string(s)) {}
    Value(std::string s) : t_(Type::Char) { setText(std::move(s)); }
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(bool b) : t_(Type::Logical) { u_.l = b; }
    Value(int n);
    Value(double n);
    Value(ArrayPtr a);
    Value(BlockPtr b);
    Value(ObjectPtr o);
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
    Value& operator=(Value&&) noexcept = default;
    // An array, block, object or cell held by its last value ends in turn (rt/release.h),
    // so that values nested to any depth end without running the stack out.
    ~Value() {
        if (p_.index() != 0) releaseHeld();
    }

    // A number with explicit display attributes: `width` is the whole width Str() uses
    // (sign, integer digits, point and decimals), `dec` the decimals.
    static Value num(double n, int width, int dec);
    // A computed number: integer width 10 (20 when out of the classic range), given decimals.
    static Value numComputed(double n, int dec);
    static Value date(int32_t dayNumber);
    static Value logical(bool b) { return Value(b); }
    static Value array(std::vector<Value> items = {});
    static Value ref(VarCell cell);
    static Value nil() { return Value(); }

    Type type() const { return t_; }
    // The classic one-letter type: U C N D L A B O (a reference answers for its target).
    char valType() const;

    bool isNil() const { return deref().t_ == Type::Nil; }
    bool isChar() const { return deref().t_ == Type::Char; }
    bool isNum() const { return deref().t_ == Type::Num; }
    bool isDate() const { return deref().t_ == Type::Date; }
    bool isLogical() const { return deref().t_ == Type::Logical; }
    bool isArray() const { return deref().t_ == Type::Array; }
    bool isBlock() const { return deref().t_ == Type::Block; }
    bool isObject() const { return deref().t_ == Type::Object; }
    bool isRef() const { return t_ == Type::Ref; }

    // Accessors; a wrong type yields the empty value of the asked type (no exception),
    // callers that must refuse a type test first.
    const std::string& str() const {
        const Value& v = deref();
        return v.t_ == Type::Char ? v.text() : emptyText();
    }
    double n() const {
        const Value& v = deref();
        return v.t_ == Type::Num ? v.u_.n : 0.0;
    }
    int width() const {
        const Value& v = deref();
        return v.t_ == Type::Num ? v.width_ : 0;
    }
    int dec() const {
        const Value& v = deref();
        return v.t_ == Type::Num ? v.dec_ : 0;
    }
    int32_t d() const;
    bool l() const;
    const ArrayPtr& arr() const;
    const BlockPtr& block() const;
    const ObjectPtr& obj() const;
    const VarCell& cell() const;

    // The value a reference points to (the value itself for any other type).
    const Value& deref() const { return t_ == Type::Ref ? followRef() : *this; }
    // Writes through a reference; for a non-reference replaces the value.
    void assignThrough(const Value& v);

    // Appends to the text of a string value in place (through a reference, to the text of
    // what it refers to); a buffer shared with other copies is copied first.
    void appendText(std::string_view s);

    // Whether the two values' texts are one shared buffer (not merely equal bytes).
    bool sharesTextWith(const Value& o) const;

    // Empty() of classic xBase.
    bool empty() const;
    // Exact equality (==): same type and same content; arrays/objects/blocks by identity.
    bool exactEquals(const Value& o) const;

    // Number of array elements.
    size_t size() const;
    // Array element, 1-based; NIL when out of range.
    Value at(size_t i1) const;

private:
    void releaseHeld() noexcept;
    const Value& followRef() const;
    static const std::string& emptyText();
    const std::string& text() const {
        const TextPtr* shared = std::get_if<TextPtr>(&p_);
        return shared ? (*shared)->text() : s_;
    }
    void setText(std::string s);

    Type t_ = Type::Nil;
    int16_t width_ = 0;
    int16_t dec_ = 0;
    union U {
        double n;
        int32_t d;
        bool l;
    } u_{0.0};
    std::string s_;  // a short text; a long one is shared in p_
    std::variant<std::monostate, ArrayPtr, BlockPtr, ObjectPtr, VarCell, TextPtr> p_;
};

// An array's elements, counted in arrayBytes() while it lives. What grows `items` in place
// calls recount() afterwards; an array built from a vector is counted as it is built.
class Array {
public:
    Array() { recount(); }
    explicit Array(std::vector<Value> v) : items(std::move(v)) { recount(); }
    Array(const Array& o) : items(o.items) { recount(); }
    Array& operator=(const Array& o);
    ~Array();

    void recount();

    std::vector<Value> items;

private:
    size_t counted_ = 0;
};

// The bytes an array of n elements holds (its slots and its own bookkeeping).
size_t arrayBytesOf(size_t n);
// The bytes held by all arrays of the whole process now.
size_t arrayBytes();

// Arguments of a call: count() is the classic PCount() (skipped arguments included).
class Args {
public:
    Args() = default;
    Args(std::initializer_list<Value> v) : v_(v) {}
    explicit Args(std::vector<Value> v) : v_(std::move(v)) {}

    size_t count() const { return v_.size(); }
    bool passed(size_t i) const { return i < v_.size(); }
    // The argument's value (references followed); NIL when not passed.
    const Value& operator[](size_t i) const { return i < v_.size() ? v_[i].deref() : nil(); }
    // The argument as passed (a reference stays a reference).
    Value& raw(size_t i) { return v_.at(i); }
    // Stores into a by-reference argument; without a reference nothing is visible to the caller.
    void set(size_t i, const Value& v);
    void push(Value v) { v_.push_back(std::move(v)); }
    std::vector<Value>& all() { return v_; }
    const std::vector<Value>& all() const { return v_; }

private:
    static const Value& nil();
    std::vector<Value> v_;
};

}  // namespace zev

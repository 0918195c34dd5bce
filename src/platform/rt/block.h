// Code blocks: a C++ callable or a compiled expression with parameters.
#pragma once

#include <functional>
#include <string>

#include "platform/rt/value.h"

namespace zev {

class Block {
public:
    virtual ~Block() = default;
    // Missing parameters are NIL, extra arguments are ignored.
    virtual Value eval(Args& args) = 0;
    // The source text for a block compiled from text; empty for native blocks.
    virtual std::string text() const { return {}; }
};

using NativeFn = std::function<Value(Args&)>;

class NativeBlock : public Block {
public:
    explicit NativeBlock(NativeFn fn) : fn_(std::move(fn)) {}
    Value eval(Args& args) override { return fn_(args); }

private:
    NativeFn fn_;
};

inline Value makeBlock(NativeFn fn) { return Value(BlockPtr(std::make_shared<NativeBlock>(std::move(fn)))); }

// Eval(b, ...): evaluates a block value; a value that is no block is an argument error.
Value evalBlock(const Value& block, Args args = {});
inline Value evalBlock(const Value& block, std::initializer_list<Value> args) {
    return evalBlock(block, Args(args));
}

}  // namespace zev

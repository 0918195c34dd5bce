// The compiled tree of an expression: one node per construct. Every node keeps the slice of
// the source it came from, so an error names the expression that failed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/release.h"
#include "platform/rt/value.h"

namespace zev::macro {

// Where an assignment writes: a variable cell, a field of an area, an array element or an
// object member. Compound assignments and ++/-- read and write the same place.
struct Place {
    enum class Kind { Cell, Field, Element, Member } kind = Kind::Cell;
    VarCell cell;
    int area = 0;
    std::string name;
    ArrayPtr array;
    size_t index = 0;
    ObjectPtr object;
    std::string expr;

    Value get() const;
    void set(const Value& v) const;
};

// Parameters of a running compiled code block; nested blocks see the outer ones. A block made
// inside a block keeps the environment it was made in, so the parents can chain to any depth:
// the last one to go ends its parents in turn.
struct Env {
    ~Env() { release(parent); }
    std::vector<VarCell> cells;
    std::shared_ptr<Env> parent;
};
using EnvPtr = std::shared_ptr<Env>;

// The environment of the block running now (null outside blocks).
EnvPtr& currentEnv();

struct Source {
    std::string text;
};
using SourcePtr = std::shared_ptr<const Source>;

class Node {
public:
    Node(SourcePtr src, size_t begin, size_t end) : src_(std::move(src)), begin_(begin), end_(end) {}
    virtual ~Node() = default;

    virtual Value eval() const = 0;

    // Assignment targets override these three.
    virtual bool assignable() const { return false; }
    virtual void assign(const Value& v) const;
    virtual Place place() const;
    // "@x": a reference to the variable (only variables can be passed by reference).
    virtual Value reference() const;
    // True for an "@x" argument, whose value is passed as the reference itself.
    virtual bool passesReference() const { return false; }
    // The variable a read of this node reads now (a name that is no field of the current area,
    // M->name, a block parameter); null for anything else, and for a variable not there.
    virtual VarCell variableRead() const { return nullptr; }

    // Visits the direct children (Type() looks for calls of application functions).
    virtual void children(const std::function<void(const Node&)>& f) const {}
    // The field type (C N D L M) when the node names a field that exists, else 0.
    virtual char fieldType() const { return 0; }
    // A name as text, for "alias->" and "->field" positions (macros give their text).
    virtual bool nameText(std::string& out) const { return false; }

    std::string_view text() const {
        return std::string_view(src_->text).substr(begin_, end_ - begin_);
    }
    const SourcePtr& source() const { return src_; }
    size_t begin() const { return begin_; }
    size_t end() const { return end_; }

private:
    SourcePtr src_;
    size_t begin_, end_;
};

using NodePtr = std::shared_ptr<const Node>;

// Evaluates a node and names it in an error that has no expression yet.
Value evalNamed(const Node& n);

// A value with a reference followed, moved rather than copied when it is none.
inline Value plain(Value&& v) { return v.isRef() ? Value(v.deref()) : std::move(v); }

}  // namespace zev::macro

// A compiled expression: its source text and the root of its tree.
#pragma once

#include "platform/macro/macro.h"
#include "platform/macro/node.h"

namespace zev::macro {

class Expr {
public:
    Expr(SourcePtr src, NodePtr root) : src_(std::move(src)), root_(std::move(root)) {}
    const NodePtr& root() const { return root_; }
    const std::string& text() const { return src_->text; }
    // Evaluates the tree; an error without an expression gets this text.
    Value eval() const { return evalNamed(*root_); }

private:
    SourcePtr src_;
    NodePtr root_;
};

// Parses a text into a tree (no cache); syntax errors are RtError EG_SYNTAX.
ExprPtr parse(std::string_view text);

}  // namespace zev::macro

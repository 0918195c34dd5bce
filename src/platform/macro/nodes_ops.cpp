// Operators and assignments.
#include "platform/macro/errors.h"
#include "platform/macro/limits.h"
#include "platform/macro/nodes.h"

namespace zev::macro {

namespace {

// l op r as the operators give it; joining strings (key expressions are chains of them)
// extends l, a copy of its own, in place.
Value combined(ArithOp op, Value l, const Value& r, std::string_view expr) {
    if (op == ArithOp::Add && l.type() == Value::Type::Char && r.isChar()) {
        checkLength(l.str().size() + r.str().size(), "+");
        l.appendText(r.str());
        return l;
    }
    return arith(op, l, r, expr);
}

// Appends r's text to the text of `cell`, a variable that still holds `old`, the text read from
// it before r was evaluated. Once `old` lets go, a text that only the variable holds is extended
// where it is; one held elsewhere too is copied first, so its other holders keep it as it was.
// False, with nothing changed, when it is no such append.
bool appendInPlace(Value& cell, Value& old, const Value& r) {
    if (old.type() != Value::Type::Char || !r.isChar() || !cell.sharesTextWith(old)) return false;
    checkLength(old.str().size() + r.str().size(), "+");
    old = Value();
    cell.appendText(r.str());
    return true;
}

}  // namespace

Value UnaryNode::eval() const {
    Value x = x_->eval();
    switch (op_) {
    case Op::Neg: return negate(x, text());
    case Op::Plus:
        if (!x.isNum()) argError(1080, "+", {x.deref()}, text());
        return x.deref();
    case Op::Not:
        if (!x.isLogical()) argError(1077, ".NOT.", {x.deref()}, text());
        return Value(!x.l());
    }
    return {};
}

Value ArithNode::eval() const {
    Value l = l_->eval();
    Value r = r_->eval();
    return combined(op_, std::move(l), r, text());
}

void ArithNode::children(const std::function<void(const Node&)>& f) const {
    f(*l_);
    f(*r_);
}

Value RelNode::eval() const { return Value(relation(op_, l_->eval(), r_->eval(), text())); }

void RelNode::children(const std::function<void(const Node&)>& f) const {
    f(*l_);
    f(*r_);
}

Value LogicNode::eval() const {
    Value l = l_->eval();
    if (!l.isLogical()) argError(1066, and_ ? ".AND." : ".OR.", {l.deref()}, text());
    if (and_ ? !l.l() : l.l()) return Value(l.l());
    return r_->eval();
}

void LogicNode::children(const std::function<void(const Node&)>& f) const {
    f(*l_);
    f(*r_);
}

AssignNode::AssignNode(SourcePtr s, size_t b, size_t e, NodePtr target, NodePtr rhs)
    : Node(std::move(s), b, e), target_(std::move(target)), rhs_(std::move(rhs)) {
    const auto* sum = dynamic_cast<const ArithNode*>(rhs_.get());
    if (sum && sum->op() == ArithOp::Add) sum_ = sum;
}

Value AssignNode::eval() const {
    if (VarCell cell = addedToItself()) return addToItself(*cell);
    Value v = plain(rhs_->eval());
    target_->assign(v);
    return v;
}

// The variable of v := v + e: the one the target writes, when the sum's left operand reads it.
VarCell AssignNode::addedToItself() const {
    if (!sum_) return nullptr;
    VarCell cell = target_->variableRead();
    return cell && cell == sum_->left().variableRead() ? cell : nullptr;
}

// v := v + e in the order the sum gives: v read, e evaluated, then the two added.
Value AssignNode::addToItself(Value& cell) const {
    Value old = cell.deref();
    const Value r = sum_->right().eval();
    if (appendInPlace(cell, old, r)) return cell.deref();
    Value v = combined(ArithOp::Add, std::move(old), r, sum_->text());
    target_->assign(v);
    return v;
}

void AssignNode::children(const std::function<void(const Node&)>& f) const {
    f(*target_);
    f(*rhs_);
}

Value CompoundNode::eval() const {
    Place p = target_->place();
    Value old = p.get();
    const Value r = rhs_->eval();
    if (op_ == ArithOp::Add && p.kind == Place::Kind::Cell && appendInPlace(*p.cell, old, r)) return p.cell->deref();
    Value v = arith(op_, old, r, text());
    p.set(v);
    return v;
}

void CompoundNode::children(const std::function<void(const Node&)>& f) const {
    f(*target_);
    f(*rhs_);
}

Value IncDecNode::eval() const {
    Place p = target_->place();
    Value old = p.get();
    Value v = increment(old, up_, text());
    p.set(v);
    return prefix_ ? v : old;
}

}  // namespace zev::macro

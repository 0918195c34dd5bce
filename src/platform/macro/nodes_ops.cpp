// Operators and assignments.
#include "platform/macro/errors.h"
#include "platform/macro/limits.h"
#include "platform/macro/nodes.h"

namespace zev::macro {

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
    // Joining strings (key expressions are chains of them) extends the left one in place.
    if (op_ == ArithOp::Add && l.type() == Value::Type::Char && r.isChar()) {
        checkLength(l.str().size() + r.str().size(), "+");
        l.appendText(r.str());
    } else
        l = arith(op_, l, r, text());
    return l;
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

Value AssignNode::eval() const {
    Value v = plain(rhs_->eval());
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
    Value v = arith(op_, old, rhs_->eval(), text());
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

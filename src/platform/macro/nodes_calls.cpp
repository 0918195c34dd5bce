// Calls of registry functions, IIF, ValType, "@x", object messages and array indexing.
#include <cmath>

#include "platform/macro/errors.h"
#include "platform/macro/nodes.h"
#include "platform/rt/stack_guard.h"
#include "platform/rt/functions.h"
#include "platform/rt/object.h"

namespace zev::macro {

namespace {

void each(const NodeList& l, const std::function<void(const Node&)>& f) {
    for (const NodePtr& n : l)
        if (n) f(*n);
}

template <class F>
auto naming(const Node& n, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (RtError& e) {
        attachExpression(e, n.text());
        throw;
    }
}

}  // namespace

Args evalArgs(const NodeList& args) {
    Args a;
    a.all().reserve(args.size());
    for (const NodePtr& n : args) {
        if (!n) a.push(Value());
        else if (n->passesReference()) a.push(n->eval());
        else a.push(plain(n->eval()));
    }
    return a;
}

// ---- calls ----------------------------------------------------------------------------

CallNode::CallNode(SourcePtr s, size_t b, size_t e, std::string name, NodeList args)
    : Node(std::move(s), b, e), name_(std::move(name)), upper_(upperName(name_)), args_(std::move(args)) {
    fn_ = Functions::find(upper_);
}

Value CallNode::eval() const {
    checkStackReserve(name_.c_str());
    if (!fn_) {
        fn_ = Functions::find(upper_);
        if (!fn_) noFunction(name_, text());
    }
    Args a = evalArgs(args_);
    return naming(*this, [&] { return (*fn_)(a); });
}

void CallNode::children(const std::function<void(const Node&)>& f) const { each(args_, f); }

Value MacroCallNode::eval() const {
    checkStackReserve("&");
    std::string name;
    macro_->nameText(name);
    const NativeFn* fn = Functions::find(name);
    if (!fn) noFunction(name, text());
    Args a = evalArgs(args_);
    return naming(*this, [&] { return (*fn)(a); });
}

void MacroCallNode::children(const std::function<void(const Node&)>& f) const {
    f(*macro_);
    each(args_, f);
}

Value IifNode::eval() const {
    Value c = c_->eval();
    if (!c.isLogical()) argError(1066, "IIF", {c.deref()}, text());
    return c.l() ? yes_->eval() : no_->eval();
}

void IifNode::children(const std::function<void(const Node&)>& f) const {
    f(*c_);
    f(*yes_);
    f(*no_);
}

Value ValTypeNode::eval() const {
    Value v = arg_->eval();
    if (v.isChar()) {
        try {
            if (arg_->fieldType() == 'M') return Value("M");
        } catch (const RtError&) {
        }
    }
    return Value(std::string(1, v.valType()));
}

Value RefArg::eval() const { return target_->reference(); }

// ---- objects --------------------------------------------------------------------------

ObjectPtr MemberNode::object() const {
    Value v = obj_->eval();
    if (!v.isObject()) notAnObject(name_, v, text());
    return v.obj();
}

Value MemberNode::eval() const {
    ObjectPtr o = object();
    return naming(*this, [&] { return o->get(name_); });
}

Place MemberNode::place() const {
    Place p;
    p.kind = Place::Kind::Member;
    p.object = object();
    p.name = name_;
    p.expr = text();
    return p;
}

Value MethodNode::eval() const {
    checkStackReserve(":");
    Value v = obj_->eval();
    if (v.isBlock() && upperName(name_) == "EVAL") {
        Args a = evalArgs(args_);
        return naming(*this, [&] { return v.block()->eval(a); });
    }
    if (!v.isObject()) notAnObject(name_, v, text());
    ObjectPtr o = v.obj();
    Args a = evalArgs(args_);
    return naming(*this, [&] { return o->send(name_, a); });
}

void MethodNode::children(const std::function<void(const Node&)>& f) const {
    f(*obj_);
    each(args_, f);
}

// ---- arrays ---------------------------------------------------------------------------

void IndexNode::locate(bool write, ArrayPtr& a, size_t& i) const {
    Value base = base_->eval();
    Value idx = index_->eval();
    if (!base.isArray() || !idx.isNum())
        argError(write ? 1069 : 1068, "Arrayzugriff", {base.deref(), idx.deref()}, text());
    a = base.arr();
    double n = std::trunc(idx.n());
    if (n < 1 || n > static_cast<double>(a->items.size()))
        boundError(write ? 1133 : 1132, {base.deref(), idx.deref()}, text());
    i = static_cast<size_t>(n);
}

Value IndexNode::eval() const {
    ArrayPtr a;
    size_t i = 0;
    locate(false, a, i);
    return a->items[i - 1].deref();
}

Place IndexNode::place() const {
    Place p;
    p.kind = Place::Kind::Element;
    locate(true, p.array, p.index);
    p.expr = text();
    return p;
}

void IndexNode::children(const std::function<void(const Node&)>& f) const {
    f(*base_);
    f(*index_);
}

}  // namespace zev::macro

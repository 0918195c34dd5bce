// Calls of registry functions, IIF, ValType, "@x", object messages and array indexing.
#include <cmath>

#include "platform/macro/errors.h"
#include "platform/macro/limits.h"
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

CallArgs::CallArgs(const NodeList& nodes, std::vector<Value>& buffer) {
    // Taking the vector out of the node leaves an empty one there: a call of the same node
    // inside this one (recursion) fills a vector of its own.
    args_.all().swap(buffer);
    buffer_ = &buffer;
    try {
        std::vector<Value>& v = args_.all();
        v.reserve(nodes.size());
        for (const NodePtr& n : nodes) {
            if (!n) {
                v.emplace_back();
                continue;
            }
            v.push_back(n->eval());
            // Only "@x" passes a reference; any other argument passes the value it refers to.
            if (v.back().isRef() && !n->passesReference()) {
                Value target = v.back().deref();
                v.back() = std::move(target);
            }
        }
    } catch (...) {
        release();
        throw;
    }
}

CallArgs::~CallArgs() { release(); }

void CallArgs::release() {
    if (!buffer_) return;
    std::vector<Value>& v = args_.all();
    v.clear();
    buffer_->swap(v);
    buffer_ = nullptr;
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
    CallArgs a(args_, buffer_);
    Value result = naming(*this, [&] { return withinMemory(upper_.c_str(), [&] { return (*fn_)(a.args()); }); });
    checkBudgets(upper_.c_str());
    return result;
}

void CallNode::children(const std::function<void(const Node&)>& f) const { each(args_, f); }

Value MacroCallNode::eval() const {
    checkStackReserve("&");
    std::string name;
    macro_->nameText(name);
    const NativeFn* fn = Functions::find(name);
    if (!fn) noFunction(name, text());
    CallArgs a(args_, buffer_);
    Value result = naming(*this, [&] { return withinMemory("&", [&] { return (*fn)(a.args()); }); });
    checkBudgets("&");
    return result;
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
        CallArgs a(args_, buffer_);
        return naming(*this, [&] { return v.block()->eval(a.args()); });
    }
    if (!v.isObject()) notAnObject(name_, v, text());
    ObjectPtr o = v.obj();
    CallArgs a(args_, buffer_);
    return naming(*this, [&] { return o->send(name_, a.args()); });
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

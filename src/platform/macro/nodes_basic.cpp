// Literals, lists, arrays, code blocks, block parameters and the places assignments write.
#include "platform/base/cp850.h"
#include "platform/macro/errors.h"
#include "platform/macro/limits.h"
#include "platform/macro/nodes.h"
#include "platform/rt/stack_guard.h"
#include "platform/rt/hooks.h"
#include "platform/rt/object.h"
#include "platform/rt/vars.h"

namespace zev::macro {

using namespace zev::literals;

EnvPtr& currentEnv() {
    thread_local EnvPtr env;
    return env;
}

Value evalNamed(const Node& n) {
    try {
        return n.eval();
    } catch (RtError& e) {
        attachExpression(e, n.text());
        throw;
    }
}

void Node::assign(const Value&) const { syntaxError(text(), "keine Zuweisung möglich"_cp); }
Place Node::place() const { syntaxError(text(), "keine Zuweisung möglich"_cp); }
Value Node::reference() const { syntaxError(text(), "@ braucht eine Variable"); }

// ---- places ---------------------------------------------------------------------------

Value Place::get() const {
    switch (kind) {
    case Kind::Cell: return cell->deref();
    case Kind::Field: {
        Value out;
        bool ok = inArea(area, [&] { return tableHooks().fieldGet(name, out); });
        if (!ok) noVariable(name, expr);
        return out;
    }
    case Kind::Element:
        if (index < 1 || index > array->items.size()) boundError(1132, {Value(array), Value(static_cast<int>(index))}, expr);
        return array->items[index - 1].deref();
    case Kind::Member: return object->get(name);
    }
    return {};
}

void Place::set(const Value& v) const {
    switch (kind) {
    case Kind::Cell: cell->assignThrough(v); return;
    case Kind::Field: {
        bool ok = inArea(area, [&] { return tableHooks().fieldPut(name, v.deref()); });
        if (!ok) noVariable(name, expr);
        return;
    }
    case Kind::Element:
        if (index < 1 || index > array->items.size()) boundError(1133, {Value(array), Value(static_cast<int>(index))}, expr);
        array->items[index - 1] = v.deref();
        return;
    case Kind::Member: object->set(name, v); return;
    }
}

// ---- literals -------------------------------------------------------------------------

namespace {
bool identStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
}  // namespace

StringMacro::StringMacro(SourcePtr s, size_t b, size_t e, std::string raw)
    : Node(std::move(s), b, e), raw_(std::move(raw)) {}

bool StringMacro::hasReference(std::string_view raw) {
    for (size_t i = 0; i + 1 < raw.size(); ++i)
        if (raw[i] == '&' && identStart(raw[i + 1])) return true;
    return false;
}

Value StringMacro::eval() const {
    std::string out;
    size_t i = 0;
    while (i < raw_.size()) {
        if (raw_[i] != '&' || i + 1 >= raw_.size() || !identStart(raw_[i + 1])) {
            out += raw_[i++];
            continue;
        }
        size_t e = i + 1;
        while (e < raw_.size() && identChar(raw_[e])) ++e;
        VarCell c = vars::find(std::string_view(raw_).substr(i + 1, e - i - 1));
        if (c && c->isChar()) {
            out += c->str();
            if (e < raw_.size() && raw_[e] == '.') ++e;
        } else {
            out.append(raw_, i, e - i);
        }
        i = e;
    }
    return Value(std::move(out));
}

Value ArrayLit::eval() const {
    std::vector<Value> v;
    v.reserve(items_.size());
    for (const NodePtr& n : items_) v.push_back(plain(n->eval()));
    checkArrayBudget(items_.size(), "{}");  // after the items, which may take of the budget too
    return Value::array(std::move(v));
}

void ArrayLit::children(const std::function<void(const Node&)>& f) const {
    for (const NodePtr& n : items_) f(*n);
}

Value ListNode::eval() const {
    // Each value but the last is let go of at once: kept, it would hold a text the next
    // item may append to, which would then have to be copied.
    for (size_t i = 0; i + 1 < items_.size(); ++i) items_[i]->eval();
    return items_.empty() ? Value() : items_.back()->eval();
}

void ListNode::children(const std::function<void(const Node&)>& f) const {
    for (const NodePtr& n : items_) f(*n);
}

// ---- code blocks ----------------------------------------------------------------------

namespace {

class EnvScope {
public:
    explicit EnvScope(EnvPtr env) : old_(std::move(currentEnv())) { currentEnv() = std::move(env); }
    ~EnvScope() { currentEnv() = std::move(old_); }

private:
    EnvPtr old_;
};

// A block compiled from text: parameters become the cells of a new environment whose
// parent is the environment the block was created in.
class CompiledBlock : public Block {
public:
    CompiledBlock(int nParams, NodePtr body, EnvPtr captured, SourcePtr src, size_t b, size_t e)
        : n_(nParams), body_(std::move(body)), captured_(std::move(captured)), src_(std::move(src)), b_(b), e_(e) {}

    Value eval(Args& args) override {
        checkStackReserve("EVAL");
        EnvPtr env = captured_;
        if (n_ > 0) {
            env = std::make_shared<Env>();
            env->parent = captured_;
            env->cells.reserve(n_);
            for (int i = 0; i < n_; ++i) {
                size_t k = static_cast<size_t>(i);
                if (args.passed(k) && args.raw(k).isRef()) env->cells.push_back(args.raw(k).cell());
                else env->cells.push_back(std::make_shared<Value>(args[k]));
            }
        }
        EnvScope scope(std::move(env));
        return withinMemory("EVAL", [&] { return plain(evalNamed(*body_)); });
    }

    std::string text() const override { return src_->text.substr(b_, e_ - b_); }

private:
    int n_;
    NodePtr body_;
    EnvPtr captured_;
    SourcePtr src_;
    size_t b_, e_;
};

}  // namespace

Value BlockLit::eval() const {
    return Value(BlockPtr(std::make_shared<CompiledBlock>(nParams_, body_, currentEnv(), source(), begin(), end())));
}

const VarCell& LocalNode::cell() const {
    const Env* e = currentEnv().get();
    for (int d = 0; e && d < depth_; ++d) e = e->parent.get();
    if (!e || static_cast<size_t>(index_) >= e->cells.size()) noVariable(text(), text());
    return e->cells[index_];
}

Place LocalNode::place() const {
    Place p;
    p.kind = Place::Kind::Cell;
    p.cell = cell();
    p.expr = text();
    return p;
}

}  // namespace zev::macro

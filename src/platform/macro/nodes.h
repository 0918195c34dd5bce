// The node classes of the compiled tree (see node.h). Names are kept upper-cased from
// compile time on, so evaluation does not build strings to look them up.
#pragma once

#include <optional>

#include "platform/macro/macro.h"
#include "platform/macro/node.h"
#include "platform/macro/operators.h"
#include "platform/rt/block.h"
#include "platform/rt/hooks.h"

namespace zev::macro {

using NodeList = std::vector<NodePtr>;

// The arguments of one call: skipped arguments count, "@x" passes a reference. They are
// evaluated into a vector the call node keeps between calls, so a call allocates nothing for
// its arguments after its first.
class CallArgs {
public:
    CallArgs(const NodeList& nodes, std::vector<Value>& buffer);
    ~CallArgs();
    CallArgs(const CallArgs&) = delete;
    CallArgs& operator=(const CallArgs&) = delete;
    Args& args() { return args_; }

private:
    void release();
    std::vector<Value>* buffer_ = nullptr;
    Args args_;
};

class Literal : public Node {
public:
    Literal(SourcePtr s, size_t b, size_t e, Value v) : Node(std::move(s), b, e), v_(std::move(v)) {}
    Value eval() const override { return v_; }
    const Value& value() const { return v_; }

private:
    Value v_;
};

// A string literal with "&name" references, replaced at run time by the contents of the
// variable when it holds a string; otherwise the text stays.
class StringMacro : public Node {
public:
    StringMacro(SourcePtr s, size_t b, size_t e, std::string raw);
    Value eval() const override;
    // Does the text contain a reference at all?
    static bool hasReference(std::string_view raw);

private:
    std::string raw_;
};

class ArrayLit : public Node {
public:
    ArrayLit(SourcePtr s, size_t b, size_t e, NodeList items) : Node(std::move(s), b, e), items_(std::move(items)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    NodeList items_;
};

// (e1, e2, ...): evaluates all, the value of the last one.
class ListNode : public Node {
public:
    ListNode(SourcePtr s, size_t b, size_t e, NodeList items) : Node(std::move(s), b, e), items_(std::move(items)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    NodeList items_;
};

// {|a, b| e1, e2}: creates a block that keeps the parameters of the blocks around it.
class BlockLit : public Node {
public:
    BlockLit(SourcePtr s, size_t b, size_t e, int nParams, NodePtr body)
        : Node(std::move(s), b, e), nParams_(nParams), body_(std::move(body)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override { f(*body_); }

private:
    int nParams_;
    NodePtr body_;
};

// A block parameter: `depth` blocks outwards, parameter `index`.
class LocalNode : public Node {
public:
    LocalNode(SourcePtr s, size_t b, size_t e, int depth, int index)
        : Node(std::move(s), b, e), depth_(depth), index_(index) {}
    Value eval() const override { return cell()->deref(); }
    bool assignable() const override { return true; }
    void assign(const Value& v) const override { cell()->assignThrough(v); }
    Place place() const override;
    Value reference() const override { return Value::ref(cell()); }
    VarCell variableRead() const override { return cell(); }

private:
    const VarCell& cell() const;
    int depth_, index_;
};

// A bare name: field of the current area, else a variable. Assignment writes a variable.
class NameNode : public Node {
public:
    NameNode(SourcePtr s, size_t b, size_t e, std::string name);
    Value eval() const override;
    bool assignable() const override { return true; }
    void assign(const Value& v) const override;
    Place place() const override;
    Value reference() const override;
    VarCell variableRead() const override;
    char fieldType() const override;
    const std::string& upper() const { return upper_; }

private:
    std::string name_, upper_;
    mutable FieldSlot slot_;  // where the name was found last time
};

// M->x, MEMVAR->x: a variable only.
class MemvarNode : public Node {
public:
    MemvarNode(SourcePtr s, size_t b, size_t e, std::string name);
    Value eval() const override;
    bool assignable() const override { return true; }
    void assign(const Value& v) const override;
    Place place() const override;
    Value reference() const override;
    VarCell variableRead() const override;

private:
    std::string name_, upper_;
};

// The area part of "alias->": a fixed alias, a macro giving the alias text, or an
// expression giving an area number or alias; none for FIELD-> (the current area).
struct AreaRef {
    std::string alias;  // upper-case fixed alias
    NodePtr node;       // macro or expression
    bool current = false;
    // The area number; an unknown alias is error 1002.
    int resolve(std::string_view expr) const;
};

// alias->field, (n)->field, FIELD->field, alias->&name: a field of an area.
class FieldNode : public Node {
public:
    FieldNode(SourcePtr s, size_t b, size_t e, AreaRef area, std::string field, NodePtr fieldMacro);
    Value eval() const override;
    bool assignable() const override { return true; }
    void assign(const Value& v) const override { place().set(v); }
    Place place() const override;
    char fieldType() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    std::string fieldName() const;
    AreaRef area_;
    std::string upper_;
    NodePtr fieldMacro_;
};

// alias->(expr): evaluates expr with that area selected, then selects the previous one.
class AliasExpr : public Node {
public:
    AliasExpr(SourcePtr s, size_t b, size_t e, AreaRef area, NodePtr expr)
        : Node(std::move(s), b, e), area_(std::move(area)), expr_(std::move(expr)) {}
    Value eval() const override;
    bool assignable() const override { return expr_->assignable(); }
    void assign(const Value& v) const override;
    char fieldType() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    AreaRef area_;
    NodePtr expr_;
};

// &name, &name.suffix, &(expr): the text is compiled (cached) and evaluated at run time.
class MacroNode : public Node {
public:
    MacroNode(SourcePtr s, size_t b, size_t e, std::string varName, NodePtr expr, std::string suffix);
    Value eval() const override;
    bool assignable() const override { return true; }
    void assign(const Value& v) const override;
    Place place() const override;
    Value reference() const override;
    char fieldType() const override;
    bool nameText(std::string& out) const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    std::string macroText() const;
    ExprPtr compiled() const;
    std::string var_, upper_;
    NodePtr expr_;
    std::string suffix_;
};

// name(args): a function of the registry, resolved once it exists.
class CallNode : public Node {
public:
    CallNode(SourcePtr s, size_t b, size_t e, std::string name, NodeList args);
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;
    const std::string& upper() const { return upper_; }
    const std::string& name() const { return name_; }

private:
    std::string name_, upper_;
    NodeList args_;  // null entries are skipped arguments
    mutable const NativeFn* fn_ = nullptr;
    mutable std::vector<Value> buffer_;  // argument vector kept between calls
};

// &cProc(args): a registry function whose name a macro gives at run time.
class MacroCallNode : public Node {
public:
    MacroCallNode(SourcePtr s, size_t b, size_t e, NodePtr macro, NodeList args)
        : Node(std::move(s), b, e), macro_(std::move(macro)), args_(std::move(args)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    NodePtr macro_;
    NodeList args_;
    mutable std::vector<Value> buffer_;  // argument vector kept between calls
};

// IIF(c, a, b) / IF(c, a, b): evaluates only the chosen branch.
class IifNode : public Node {
public:
    IifNode(SourcePtr s, size_t b, size_t e, NodePtr c, NodePtr yes, NodePtr no)
        : Node(std::move(s), b, e), c_(std::move(c)), yes_(std::move(yes)), no_(std::move(no)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    NodePtr c_, yes_, no_;
};

// ValType(x): "M" for a memo field, otherwise the letter of the value.
class ValTypeNode : public Node {
public:
    ValTypeNode(SourcePtr s, size_t b, size_t e, NodePtr arg) : Node(std::move(s), b, e), arg_(std::move(arg)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override { f(*arg_); }

private:
    NodePtr arg_;
};

// @x as an argument.
class RefArg : public Node {
public:
    RefArg(SourcePtr s, size_t b, size_t e, NodePtr target) : Node(std::move(s), b, e), target_(std::move(target)) {}
    Value eval() const override;
    bool passesReference() const override { return true; }
    void children(const std::function<void(const Node&)>& f) const override { f(*target_); }

private:
    NodePtr target_;
};

// o:member (read, assignment).
class MemberNode : public Node {
public:
    MemberNode(SourcePtr s, size_t b, size_t e, NodePtr obj, std::string name)
        : Node(std::move(s), b, e), obj_(std::move(obj)), name_(std::move(name)) {}
    Value eval() const override;
    bool assignable() const override { return true; }
    void assign(const Value& v) const override { place().set(v); }
    Place place() const override;
    void children(const std::function<void(const Node&)>& f) const override { f(*obj_); }

private:
    ObjectPtr object() const;
    NodePtr obj_;
    std::string name_;
};

// o:method(args); also b:eval(args) on a code block.
class MethodNode : public Node {
public:
    MethodNode(SourcePtr s, size_t b, size_t e, NodePtr obj, std::string name, NodeList args)
        : Node(std::move(s), b, e), obj_(std::move(obj)), name_(std::move(name)), args_(std::move(args)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    NodePtr obj_;
    std::string name_;
    NodeList args_;
    mutable std::vector<Value> buffer_;  // argument vector kept between calls
};

// a[i] (a[i, j] is a[i][j]).
class IndexNode : public Node {
public:
    IndexNode(SourcePtr s, size_t b, size_t e, NodePtr base, NodePtr index)
        : Node(std::move(s), b, e), base_(std::move(base)), index_(std::move(index)) {}
    Value eval() const override;
    bool assignable() const override { return true; }
    void assign(const Value& v) const override { place().set(v); }
    Place place() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    // The array and the 1-based index, checked for reading (1068/1132) or writing (1069/1133).
    void locate(bool write, ArrayPtr& a, size_t& i) const;
    NodePtr base_, index_;
};

class UnaryNode : public Node {
public:
    enum class Op { Neg, Plus, Not };
    UnaryNode(SourcePtr s, size_t b, size_t e, Op op, NodePtr x) : Node(std::move(s), b, e), op_(op), x_(std::move(x)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override { f(*x_); }

private:
    Op op_;
    NodePtr x_;
};

class ArithNode : public Node {
public:
    ArithNode(SourcePtr s, size_t b, size_t e, ArithOp op, NodePtr l, NodePtr r)
        : Node(std::move(s), b, e), op_(op), l_(std::move(l)), r_(std::move(r)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;
    ArithOp op() const { return op_; }
    const Node& left() const { return *l_; }
    const Node& right() const { return *r_; }

private:
    ArithOp op_;
    NodePtr l_, r_;
};

class RelNode : public Node {
public:
    RelNode(SourcePtr s, size_t b, size_t e, RelOp op, NodePtr l, NodePtr r)
        : Node(std::move(s), b, e), op_(op), l_(std::move(l)), r_(std::move(r)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    RelOp op_;
    NodePtr l_, r_;
};

// .AND. / .OR. with short circuit; the right operand is returned as it is.
class LogicNode : public Node {
public:
    LogicNode(SourcePtr s, size_t b, size_t e, bool isAnd, NodePtr l, NodePtr r)
        : Node(std::move(s), b, e), and_(isAnd), l_(std::move(l)), r_(std::move(r)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    bool and_;
    NodePtr l_, r_;
};

// x := e. For v := v + e on a variable whose text nobody else holds, e's text is appended to
// the variable's where it is: a text built by appending in a loop costs what is appended, not
// a copy of the whole text at every turn.
class AssignNode : public Node {
public:
    AssignNode(SourcePtr s, size_t b, size_t e, NodePtr target, NodePtr rhs);
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    VarCell addedToItself() const;
    Value addToItself(Value& cell) const;
    NodePtr target_, rhs_;
    const ArithNode* sum_ = nullptr;  // rhs_ when it is a sum
};

// x += y and the other compound forms; x += e appends to a variable's text as v := v + e does.
class CompoundNode : public Node {
public:
    CompoundNode(SourcePtr s, size_t b, size_t e, ArithOp op, NodePtr target, NodePtr rhs)
        : Node(std::move(s), b, e), op_(op), target_(std::move(target)), rhs_(std::move(rhs)) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override;

private:
    ArithOp op_;
    NodePtr target_, rhs_;
};

// ++x, --x (new value) and x++, x-- (old value).
class IncDecNode : public Node {
public:
    IncDecNode(SourcePtr s, size_t b, size_t e, NodePtr target, bool up, bool prefix)
        : Node(std::move(s), b, e), target_(std::move(target)), up_(up), prefix_(prefix) {}
    Value eval() const override;
    void children(const std::function<void(const Node&)>& f) const override { f(*target_); }

private:
    NodePtr target_;
    bool up_, prefix_;
};

}  // namespace zev::macro

// Names: bare names (field, then variable), M->, alias->field, alias->(expr) and macros.
#include "platform/base/cp850.h"
#include "platform/macro/errors.h"
#include "platform/macro/expr.h"
#include "platform/macro/nodes.h"
#include "platform/rt/hooks.h"
#include "platform/rt/object.h"
#include "platform/rt/vars.h"

namespace zev::macro {

using namespace zev::literals;

namespace {

Place cellPlace(VarCell c, std::string_view expr) {
    Place p;
    p.kind = Place::Kind::Cell;
    p.cell = std::move(c);
    p.expr = expr;
    return p;
}

// "@x" of a variable nobody declared creates it in the newest frame.
Value referenceTo(const std::string& upper) {
    VarCell c = vars::findUpper(upper);
    if (!c) c = vars::assign(upper, Value());
    return Value::ref(c);
}

}  // namespace

// ---- bare names -----------------------------------------------------------------------

NameNode::NameNode(SourcePtr s, size_t b, size_t e, std::string name)
    : Node(std::move(s), b, e), name_(std::move(name)), upper_(upperName(name_)) {}

Value NameNode::eval() const {
    Value out;  // the one value returned, built in place
    if (!tableHooks().fieldGet(upper_, out, slot_)) {
        VarCell c = vars::findUpper(upper_);
        if (!c) noVariable(name_, text());
        out = c->deref();
    }
    return out;
}

void NameNode::assign(const Value& v) const { vars::assign(upper_, v); }

Place NameNode::place() const {
    VarCell c = vars::findUpper(upper_);
    if (!c) noVariable(name_, text());
    return cellPlace(std::move(c), text());
}

Value NameNode::reference() const { return referenceTo(upper_); }

VarCell NameNode::variableRead() const {
    return tableHooks().fieldType(upper_) ? nullptr : vars::findUpper(upper_);
}

char NameNode::fieldType() const { return tableHooks().fieldType(upper_); }

MemvarNode::MemvarNode(SourcePtr s, size_t b, size_t e, std::string name)
    : Node(std::move(s), b, e), name_(std::move(name)), upper_(upperName(name_)) {}

Value MemvarNode::eval() const {
    if (VarCell c = vars::findUpper(upper_)) return c->deref();
    noVariable(name_, text());
}

void MemvarNode::assign(const Value& v) const { vars::assign(upper_, v); }

Place MemvarNode::place() const {
    VarCell c = vars::findUpper(upper_);
    if (!c) noVariable(name_, text());
    return cellPlace(std::move(c), text());
}

Value MemvarNode::reference() const { return referenceTo(upper_); }

VarCell MemvarNode::variableRead() const { return vars::findUpper(upper_); }

// ---- areas and fields -----------------------------------------------------------------

int AreaRef::resolve(std::string_view expr) const {
    TableHooks& h = tableHooks();
    if (current) return h.currentArea();
    int area = 0;
    std::string text;
    if (!alias.empty()) {
        area = h.areaOf(Value(alias));
        if (!area) noAlias(alias, expr);
        return area;
    }
    Value v = node->nameText(text) ? Value(text) : plain(node->eval());
    area = h.areaOf(v);
    if (!area) noAlias(v.isChar() ? v.str() : std::string(node->text()), expr);
    return area;
}

FieldNode::FieldNode(SourcePtr s, size_t b, size_t e, AreaRef area, std::string field, NodePtr fieldMacro)
    : Node(std::move(s), b, e), area_(std::move(area)), upper_(upperName(field)), fieldMacro_(std::move(fieldMacro)) {}

std::string FieldNode::fieldName() const {
    if (!fieldMacro_) return upper_;
    std::string t;
    fieldMacro_->nameText(t);
    return upperName(t);
}

Value FieldNode::eval() const {
    TableHooks& h = tableHooks();
    Value out;
    if (area_.current && !fieldMacro_) {
        if (!h.fieldGet(upper_, out)) noVariable(upper_, text());
        return out;
    }
    int area = area_.resolve(text());
    std::string name = fieldName();
    if (!inArea(area, [&] { return h.fieldGet(name, out); })) noVariable(name, text());
    return out;
}

Place FieldNode::place() const {
    Place p;
    p.kind = Place::Kind::Field;
    p.area = area_.resolve(text());
    p.name = fieldName();
    p.expr = text();
    return p;
}

char FieldNode::fieldType() const {
    int area = area_.resolve(text());
    std::string name = fieldName();
    return inArea(area, [&] { return tableHooks().fieldType(name); });
}

void FieldNode::children(const std::function<void(const Node&)>& f) const {
    if (area_.node) f(*area_.node);
    if (fieldMacro_) f(*fieldMacro_);
}

Value AliasExpr::eval() const {
    return inArea(area_.resolve(text()), [&] { return expr_->eval(); });
}

void AliasExpr::assign(const Value& v) const {
    inArea(area_.resolve(text()), [&] { expr_->assign(v); });
}

char AliasExpr::fieldType() const {
    return inArea(area_.resolve(text()), [&] { return expr_->fieldType(); });
}

void AliasExpr::children(const std::function<void(const Node&)>& f) const {
    if (area_.node) f(*area_.node);
    f(*expr_);
}

// ---- macros ---------------------------------------------------------------------------

namespace {

// Guards against a macro that expands to itself.
class MacroDepth {
public:
    explicit MacroDepth(std::string_view expr) {
        if (++depth() > 64) {
            --depth();
            syntaxError(expr, "Makro zu tief verschachtelt");
        }
    }
    ~MacroDepth() { --depth(); }

private:
    static int& depth() {
        thread_local int d = 0;
        return d;
    }
};

}  // namespace

MacroNode::MacroNode(SourcePtr s, size_t b, size_t e, std::string varName, NodePtr expr, std::string suffix)
    : Node(std::move(s), b, e), var_(std::move(varName)), upper_(upperName(var_)), expr_(std::move(expr)),
      suffix_(std::move(suffix)) {}

std::string MacroNode::macroText() const {
    Value v;
    if (expr_) {
        v = plain(expr_->eval());
    } else if (!tableHooks().fieldGet(upper_, v)) {
        VarCell c = vars::findUpper(upper_);
        if (!c) noVariable(var_, text());
        v = c->deref();
    }
    if (!v.isChar()) argError(1065, "&", {v}, text());
    return v.str() + suffix_;
}

ExprPtr MacroNode::compiled() const { return compile(macroText()); }

Value MacroNode::eval() const {
    MacroDepth guard(text());
    ExprPtr e = compiled();
    return e->eval();
}

void MacroNode::assign(const Value& v) const {
    MacroDepth guard(text());
    ExprPtr e = compiled();
    if (!e->root()->assignable()) syntaxError(e->text(), "keine Zuweisung möglich"_cp);
    e->root()->assign(v);
}

Place MacroNode::place() const {
    MacroDepth guard(text());
    ExprPtr e = compiled();
    return e->root()->place();
}

Value MacroNode::reference() const {
    ExprPtr e = compiled();
    return e->root()->reference();
}

char MacroNode::fieldType() const {
    ExprPtr e = compiled();
    return e->root()->fieldType();
}

bool MacroNode::nameText(std::string& out) const {
    out = macroText();
    return true;
}

void MacroNode::children(const std::function<void(const Node&)>& f) const {
    if (expr_) f(*expr_);
}

}  // namespace zev::macro

// Recursive-descent parser of the expression language. Precedence, lowest first:
// assignment (right-assoc), .OR., .AND., .NOT./!, relational, + -, * / %, ** ^ (left-assoc),
// unary - +, prefix ++ --, postfix (calls, [ ], :, ->, x++).
#include <cmath>
#include <cstdlib>

#include "platform/base/cp850.h"
#include "platform/macro/errors.h"
#include "platform/macro/expr.h"
#include "platform/macro/lexer.h"
#include "platform/macro/nodes.h"
#include "platform/rt/object.h"

namespace zev::macro {

namespace {

using namespace zev::literals;

class Parser {
public:
    explicit Parser(std::string_view text)
        : src_(std::make_shared<Source>(Source{std::string(text)})), toks_(tokenize(src_->text)) {}

    NodePtr top() {
        NodePtr n = list(Tok::End);
        if (cur().kind != Tok::End) fail("unerwartetes Zeichen");
        return n;
    }
    const SourcePtr& source() const { return src_; }

private:
    // ---- tokens -------------------------------------------------------------------------
    const Token& cur() const { return toks_[pos_]; }
    const Token& peek(size_t k = 1) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
    bool is(Tok k) const { return cur().kind == k; }
    const Token& take() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }
    bool accept(Tok k) {
        if (!is(k)) return false;
        take();
        return true;
    }
    void expect(Tok k, const char* what) {
        if (!accept(k)) fail(std::string(what) + " erwartet");
    }
    [[noreturn]] void fail(const std::string& what) { syntaxError(src_->text, what); }
    size_t lastEnd() const { return pos_ ? toks_[pos_ - 1].end : 0; }

    template <class N, class... A>
    NodePtr make(size_t b, A&&... a) {
        return std::make_shared<N>(src_, b, lastEnd(), std::forward<A>(a)...);
    }

    // ---- lists and assignment -----------------------------------------------------------
    // e1, e2, ... up to (not including) `close`; one expression stays itself.
    NodePtr list(Tok close) {
        size_t b = cur().pos;
        NodeList items;
        items.push_back(expr());
        while (accept(Tok::Comma)) items.push_back(expr());
        if (items.size() == 1) return items[0];
        return make<ListNode>(b, std::move(items));
    }

    NodePtr expr() {
        Deeper d(*this);
        return assignment();
    }

    static bool compoundOp(Tok k, ArithOp& op) {
        switch (k) {
        case Tok::PlusAssign: op = ArithOp::Add; return true;
        case Tok::MinusAssign: op = ArithOp::Sub; return true;
        case Tok::StarAssign: op = ArithOp::Mul; return true;
        case Tok::SlashAssign: op = ArithOp::Div; return true;
        case Tok::PercentAssign: op = ArithOp::Mod; return true;
        case Tok::PowerAssign: op = ArithOp::Pow; return true;
        default: return false;
        }
    }

    NodePtr assignment() {
        size_t b = cur().pos;
        NodePtr lhs = orExpr();
        ArithOp op;
        if (is(Tok::Assign)) {
            requireTarget(*lhs);
            take();
            NodePtr rhs = assignment();
            return make<AssignNode>(b, lhs, rhs);
        }
        if (compoundOp(cur().kind, op)) {
            requireTarget(*lhs);
            take();
            NodePtr rhs = assignment();
            return make<CompoundNode>(b, op, lhs, rhs);
        }
        return lhs;
    }

    void requireTarget(const Node& n) {
        if (!n.assignable()) fail("Zuweisung an '" + std::string(n.text()) + "' nicht möglich"_cp);
    }

    // ---- logic, relations, arithmetic ---------------------------------------------------
    NodePtr orExpr() {
        size_t b = cur().pos;
        NodePtr l = andExpr();
        Chain chain(*this);
        while (accept(Tok::Or)) {
            chain.grow();
            NodePtr r = andExpr();
            l = make<LogicNode>(b, false, l, r);
        }
        return l;
    }

    NodePtr andExpr() {
        size_t b = cur().pos;
        NodePtr l = notExpr();
        Chain chain(*this);
        while (accept(Tok::And)) {
            chain.grow();
            NodePtr r = notExpr();
            l = make<LogicNode>(b, true, l, r);
        }
        return l;
    }

    NodePtr notExpr() {
        size_t b = cur().pos;
        Deeper d(*this);
        if (accept(Tok::Not)) {
            NodePtr x = notExpr();
            return make<UnaryNode>(b, UnaryNode::Op::Not, x);
        }
        return relExpr();
    }

    static bool relOp(Tok k, RelOp& op) {
        switch (k) {
        case Tok::Eq: op = RelOp::Eq; return true;
        case Tok::EqEq: op = RelOp::ExactEq; return true;
        case Tok::Ne: op = RelOp::Ne; return true;
        case Tok::Lt: op = RelOp::Lt; return true;
        case Tok::Le: op = RelOp::Le; return true;
        case Tok::Gt: op = RelOp::Gt; return true;
        case Tok::Ge: op = RelOp::Ge; return true;
        case Tok::Dollar: op = RelOp::Contains; return true;
        default: return false;
        }
    }

    NodePtr relExpr() {
        size_t b = cur().pos;
        NodePtr l = addExpr();
        RelOp op;
        Chain chain(*this);
        while (relOp(cur().kind, op)) {
            chain.grow();
            take();
            NodePtr r = addExpr();
            l = make<RelNode>(b, op, l, r);
        }
        return l;
    }

    NodePtr addExpr() {
        size_t b = cur().pos;
        NodePtr l = mulExpr();
        Chain chain(*this);
        while (is(Tok::Plus) || is(Tok::Minus)) {
            chain.grow();
            ArithOp op = take().kind == Tok::Plus ? ArithOp::Add : ArithOp::Sub;
            NodePtr r = mulExpr();
            l = make<ArithNode>(b, op, l, r);
        }
        return l;
    }

    NodePtr mulExpr() {
        size_t b = cur().pos;
        NodePtr l = powExpr();
        Chain chain(*this);
        while (is(Tok::Star) || is(Tok::Slash) || is(Tok::Percent)) {
            chain.grow();
            Tok k = take().kind;
            ArithOp op = k == Tok::Star ? ArithOp::Mul : (k == Tok::Slash ? ArithOp::Div : ArithOp::Mod);
            NodePtr r = powExpr();
            if (NodePtr folded = foldIntegerDivision(b, op, *l, *r)) l = folded;
            else l = make<ArithNode>(b, op, l, r);
        }
        return l;
    }

    // Two integer literals whose quotient is exact divide to an integer at compile time.
    NodePtr foldIntegerDivision(size_t b, ArithOp op, const Node& l, const Node& r) {
        if (op != ArithOp::Div) return nullptr;
        auto* a = dynamic_cast<const Literal*>(&l);
        auto* c = dynamic_cast<const Literal*>(&r);
        if (!a || !c || !a->value().isNum() || !c->value().isNum()) return nullptr;
        if (a->value().dec() || c->value().dec() || c->value().n() == 0) return nullptr;
        double q = a->value().n() / c->value().n();
        if (q != std::trunc(q)) return nullptr;
        return make<Literal>(b, Value::numComputed(q, 0));
    }

    NodePtr powExpr() {
        size_t b = cur().pos;
        NodePtr l = unary();
        Chain chain(*this);
        while (accept(Tok::Power)) {
            chain.grow();
            NodePtr r = unary();
            l = make<ArithNode>(b, ArithOp::Pow, l, r);
        }
        return l;
    }

    NodePtr unary() {
        size_t b = cur().pos;
        Deeper d(*this);
        if (is(Tok::Minus) || is(Tok::Plus)) {
            bool neg = take().kind == Tok::Minus;
            NodePtr x = unary();
            auto* lit = dynamic_cast<const Literal*>(x.get());
            if (neg && lit && lit->value().isNum())
                return make<Literal>(b, Value::numComputed(-lit->value().n() + 0.0, lit->value().dec()));
            return make<UnaryNode>(b, neg ? UnaryNode::Op::Neg : UnaryNode::Op::Plus, x);
        }
        if (is(Tok::Inc) || is(Tok::Dec)) {
            bool up = take().kind == Tok::Inc;
            NodePtr x = postfix();
            requireTarget(*x);
            return make<IncDecNode>(b, x, up, true);
        }
        return postfix();
    }

    // ---- postfix: [ ], :, x++ -------------------------------------------------------------
    NodePtr postfix() {
        size_t b = cur().pos;
        NodePtr x = primary();
        Chain chain(*this);
        while (true) {
            chain.grow();
            if (accept(Tok::LBracket)) {
                NodeList indexes;
                do indexes.push_back(expr());
                while (accept(Tok::Comma));
                expect(Tok::RBracket, "']'");
                for (const NodePtr& i : indexes) x = make<IndexNode>(b, x, i);
            } else if (is(Tok::Colon) && peek().kind == Tok::Ident) {
                take();
                std::string name = take().text;
                if (accept(Tok::LParen)) {
                    NodeList args = arguments();
                    x = make<MethodNode>(b, x, name, std::move(args));
                } else {
                    x = make<MemberNode>(b, x, name);
                }
            } else if ((is(Tok::Inc) || is(Tok::Dec)) && x->assignable()) {
                bool up = take().kind == Tok::Inc;
                x = make<IncDecNode>(b, x, up, false);
            } else {
                return x;
            }
        }
    }

    // ---- primaries ----------------------------------------------------------------------
    NodePtr primary() {
        size_t b = cur().pos;
        switch (cur().kind) {
        case Tok::Number: return make<Literal>(b, numberLiteral(take().text));
        case Tok::String: return stringLiteral(b, take().text);
        case Tok::True: take(); return make<Literal>(b, Value(true));
        case Tok::False: take(); return make<Literal>(b, Value(false));
        case Tok::Nil: take(); return make<Literal>(b, Value());
        case Tok::LParen: return parenthesised(b);
        case Tok::LBrace: return peek().kind == Tok::Pipe ? block(b) : arrayLiteral(b);
        case Tok::Ident: return identifier(b);
        case Tok::Amp: return macroPrimary(b);
        case Tok::End: fail("Ausdruck unvollständig"_cp);
        default: fail("unerwartetes Zeichen");
        }
    }

    static Value numberLiteral(const std::string& t) {
        if (t.size() > 2 && (t[1] == 'x' || t[1] == 'X'))
            return Value::numComputed(static_cast<double>(std::strtoull(t.c_str() + 2, nullptr, 16)), 0);
        size_t point = t.find('.');
        int dec = point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
        int intDigits = static_cast<int>(point == std::string::npos ? t.size() : point);
        int intWidth = intDigits >= 10 ? intDigits + 1 : 10;
        return Value::num(std::strtod(t.c_str(), nullptr), intWidth + (dec ? dec + 1 : 0), dec);
    }

    NodePtr stringLiteral(size_t b, const std::string& s) {
        if (StringMacro::hasReference(s)) return make<StringMacro>(b, s);
        return make<Literal>(b, Value(s));
    }

    NodePtr parenthesised(size_t b) {
        take();
        NodePtr inner = list(Tok::RParen);
        expect(Tok::RParen, "')'");
        if (is(Tok::Arrow)) {
            AreaRef area;
            area.node = inner;
            return aliasTail(b, std::move(area));
        }
        return inner;
    }

    NodePtr arrayLiteral(size_t b) {
        take();
        NodeList items;
        if (!is(Tok::RBrace)) {
            while (true) {
                if (is(Tok::Comma) || is(Tok::RBrace)) items.push_back(make<Literal>(cur().pos, Value()));
                else items.push_back(expr());
                if (!accept(Tok::Comma)) break;
            }
        }
        expect(Tok::RBrace, "'}'");
        return make<ArrayLit>(b, std::move(items));
    }

    NodePtr block(size_t b) {
        take();  // {
        take();  // |
        std::vector<std::string> params;
        if (!is(Tok::Pipe)) {
            do {
                if (!is(Tok::Ident)) fail("Parametername erwartet");
                params.push_back(upperName(take().text));
            } while (accept(Tok::Comma));
        }
        expect(Tok::Pipe, "'|'");
        if (!params.empty()) scopes_.push_back(params);
        NodePtr body = is(Tok::RBrace) ? make<Literal>(cur().pos, Value()) : list(Tok::RBrace);
        if (!params.empty()) scopes_.pop_back();
        expect(Tok::RBrace, "'}'");
        return make<BlockLit>(b, static_cast<int>(params.size()), body);
    }

    NodePtr identifier(size_t b) {
        std::string name = take().text;
        if (is(Tok::LParen)) return call(b, name);
        if (is(Tok::Arrow)) return aliasName(b, name);
        if (NodePtr local = localRef(b, name)) return local;
        return make<NameNode>(b, name);
    }

    NodePtr localRef(size_t b, const std::string& name) {
        std::string u = upperName(name);
        for (size_t d = 0; d < scopes_.size(); ++d) {
            const auto& scope = scopes_[scopes_.size() - 1 - d];
            for (size_t i = 0; i < scope.size(); ++i)
                if (scope[i] == u) return make<LocalNode>(b, static_cast<int>(d), static_cast<int>(i));
        }
        return nullptr;
    }

    NodePtr call(size_t b, const std::string& name) {
        take();  // (
        NodeList args = arguments();
        std::string u = upperName(name);
        if ((u == "IIF" || u == "IF") && (args.size() == 2 || args.size() == 3) && args[0] && args[1]) {
            NodePtr no = args.size() == 3 && args[2] ? args[2] : make<Literal>(b, Value());
            return make<IifNode>(b, args[0], args[1], no);
        }
        if (u == "VALTYPE" && args.size() == 1 && args[0]) return make<ValTypeNode>(b, args[0]);
        return make<CallNode>(b, name, std::move(args));
    }

    // After "(": arguments up to ")"; skipped ones are null, "@x" passes a reference.
    NodeList arguments() {
        NodeList args;
        if (accept(Tok::RParen)) return args;
        while (true) {
            if (is(Tok::Comma) || is(Tok::RParen)) args.push_back(nullptr);
            else args.push_back(argument());
            if (!accept(Tok::Comma)) break;
        }
        expect(Tok::RParen, "')'");
        return args;
    }

    NodePtr argument() {
        size_t b = cur().pos;
        if (!accept(Tok::At)) return expr();
        NodePtr target = postfix();
        if (!target->assignable()) fail("@ braucht eine Variable");
        return make<RefArg>(b, target);
    }

    // ---- aliases and macros -------------------------------------------------------------
    NodePtr aliasName(size_t b, const std::string& name) {
        std::string u = upperName(name);
        if (u == "M" || u == "MEMVAR") {
            take();  // ->
            if (!is(Tok::Ident)) fail("Variablenname nach " + name + "-> erwartet");
            return make<MemvarNode>(b, take().text);
        }
        AreaRef area;
        if (u == "FIELD" || u == "_FIELD") area.current = true;
        else area.alias = u;
        return aliasTail(b, std::move(area));
    }

    // At "->": a field name, a macro giving one, or "(expr)" evaluated in the area.
    NodePtr aliasTail(size_t b, AreaRef area) {
        take();  // ->
        if (is(Tok::Ident)) {
            std::string field = take().text;
            return make<FieldNode>(b, std::move(area), field, nullptr);
        }
        if (is(Tok::LParen)) {
            take();
            NodePtr inner = list(Tok::RParen);
            expect(Tok::RParen, "')'");
            return make<AliasExpr>(b, std::move(area), inner);
        }
        if (is(Tok::Amp)) {
            NodePtr m = macro(cur().pos);
            return make<FieldNode>(b, std::move(area), std::string(), m);
        }
        fail("Feldname nach -> erwartet");
    }

    NodePtr macro(size_t b) {
        Token amp = take();
        if (amp.text.empty()) {
            expect(Tok::LParen, "'('");
            NodePtr inner = list(Tok::RParen);
            expect(Tok::RParen, "')'");
            return make<MacroNode>(b, std::string(), inner, std::string());
        }
        std::string suffix;
        if (amp.macroDot && is(Tok::Ident) && cur().glued) suffix = take().text;
        return make<MacroNode>(b, amp.text, nullptr, suffix);
    }

    NodePtr macroPrimary(size_t b) {
        bool named = !cur().text.empty();
        NodePtr m = macro(b);
        if (named && is(Tok::LParen) && cur().glued) {
            take();
            NodeList args = arguments();
            return make<MacroCallNode>(b, m, std::move(args));
        }
        if (is(Tok::Arrow)) {
            AreaRef area;
            area.node = m;
            return aliasTail(b, std::move(area));
        }
        return m;
    }

    SourcePtr src_;
    std::vector<Token> toks_;
    size_t pos_ = 0;

    // Nesting (parentheses, calls, signs) and the height of the tree being built (a chain
    // a+b+c+... grows it by one per term) are limited, so neither parsing, evaluating nor
    // freeing an expression can overflow the stack.
    static constexpr int kMaxNesting = 400;
    static constexpr int kMaxHeight = 2000;
    int nesting_ = 0;
    int height_ = 0;
    [[noreturn]] void tooComplex() {
        throwError(EG_COMPLEXITY, 1261, "Ausdruck zu komplex (zu tief geschachtelt)"_cp, "COMPILE", {},
                   {});
    }
    struct Deeper {
        Parser& p;
        explicit Deeper(Parser& parser) : p(parser) {
            if (++p.nesting_ > kMaxNesting || ++p.height_ > kMaxHeight) {
                --p.nesting_;
                --p.height_;
                p.tooComplex();
            }
        }
        ~Deeper() {
            --p.nesting_;
            --p.height_;
        }
    };
    // One more term of a left-associative chain: the tree is one level higher.
    struct Chain {
        Parser& p;
        int terms = 0;
        explicit Chain(Parser& parser) : p(parser) {}
        void grow() {
            ++terms;
            if (++p.height_ > kMaxHeight) p.tooComplex();
        }
        ~Chain() { p.height_ -= terms; }
    };
    std::vector<std::vector<std::string>> scopes_;  // parameters of the enclosing blocks
};

}  // namespace

ExprPtr parse(std::string_view text) {
    Parser p(text);
    NodePtr root = p.top();
    return std::make_shared<const Expr>(p.source(), root);
}

}  // namespace zev::macro

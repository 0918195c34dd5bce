#include "platform/macro/lexer.h"

#include <cctype>

#include "platform/macro/errors.h"

namespace zev::macro {

namespace {

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Token kinds after which "[" indexes instead of opening a string.
bool endsOperand(Tok k) {
    switch (k) {
    case Tok::Ident: case Tok::Number: case Tok::String: case Tok::RParen: case Tok::RBracket:
    case Tok::RBrace: case Tok::True: case Tok::False: case Tok::Nil: case Tok::Amp:
    case Tok::Inc: case Tok::Dec:
        return true;
    default:
        return false;
    }
}

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    std::vector<Token> run() {
        while (true) {
            bool blank = skipBlanks();
            Token t;
            t.pos = i_;
            t.glued = !blank && !out_.empty();
            if (i_ >= s_.size()) {
                t.end = i_;
                out_.push_back(std::move(t));
                return std::move(out_);
            }
            next(t);
            t.end = i_;
            out_.push_back(std::move(t));
        }
    }

private:
    bool skipBlanks() {
        size_t start = i_;
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
            ++i_;
        return i_ != start;
    }

    char at(size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

    [[noreturn]] void fail(const std::string& what) { syntaxError(s_, what); }

    void next(Token& t) {
        char c = s_[i_];
        if (isIdentStart(c)) return ident(t);
        if (isDigit(c) || (c == '.' && isDigit(at(1)))) return number(t);
        if (c == '"' || c == '\'') return quoted(t, c);
        if (c == '[' && !(out_.size() && endsOperand(out_.back().kind))) return quoted(t, ']');
        if (c == '.') return dotWord(t);
        if (c == '&') return macro(t);
        op(t);
    }

    void ident(Token& t) {
        size_t b = i_;
        while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
        t.text.assign(s_.substr(b, i_ - b));
        t.kind = Tok::Ident;
        if (t.text.size() == 3 && (t.text[0] | 0x20) == 'n' && (t.text[1] | 0x20) == 'i' &&
            (t.text[2] | 0x20) == 'l')
            t.kind = Tok::Nil;
    }

    void number(Token& t) {
        size_t b = i_;
        t.kind = Tok::Number;
        if (s_[i_] == '0' && (at(1) == 'x' || at(1) == 'X') && std::isxdigit(static_cast<unsigned char>(at(2)))) {
            i_ += 2;
            while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        } else {
            while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
            if (at(0) == '.' && isDigit(at(1))) {
                ++i_;
                while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
            }
        }
        t.text.assign(s_.substr(b, i_ - b));
    }

    void quoted(Token& t, char close) {
        size_t e = s_.find(close, i_ + 1);
        if (e == std::string_view::npos) fail("Zeichenkette ohne Ende");
        t.kind = Tok::String;
        t.text.assign(s_.substr(i_ + 1, e - i_ - 1));
        i_ = e + 1;
    }

    void dotWord(Token& t) {
        size_t e = s_.find('.', i_ + 1);
        std::string w;
        if (e != std::string_view::npos && e - i_ <= 4)
            for (size_t k = i_ + 1; k < e; ++k) w += static_cast<char>(std::toupper(static_cast<unsigned char>(s_[k])));
        if (w == "T" || w == "Y") t.kind = Tok::True;
        else if (w == "F" || w == "N") t.kind = Tok::False;
        else if (w == "AND") t.kind = Tok::And;
        else if (w == "OR") t.kind = Tok::Or;
        else if (w == "NOT") t.kind = Tok::Not;
        else fail("unerwarteter Punkt");
        i_ = e + 1;
    }

    void macro(Token& t) {
        t.kind = Tok::Amp;
        ++i_;
        if (at(0) == '(') return;  // &( expr ): the parser reads the parenthesis
        if (!isIdentStart(at(0))) fail("& ohne Namen");
        size_t b = i_;
        while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
        t.text.assign(s_.substr(b, i_ - b));
        if (at(0) == '.' && !isDotKeyword()) {
            t.macroDot = true;
            ++i_;
        }
    }

    // ".AND." etc. directly after a macro name belong to the expression, not to the name.
    bool isDotKeyword() const {
        size_t e = s_.find('.', i_ + 1);
        if (e == std::string_view::npos || e - i_ > 4) return false;
        std::string w;
        for (size_t k = i_ + 1; k < e; ++k) w += static_cast<char>(std::toupper(static_cast<unsigned char>(s_[k])));
        return w == "AND" || w == "OR" || w == "NOT" || w == "T" || w == "F";
    }

    void op(Token& t) {
        char c = s_[i_], d = at(1), e = at(2);
        auto take = [&](Tok k, int n) {
            t.kind = k;
            i_ += n;
        };
        switch (c) {
        case '(': return take(Tok::LParen, 1);
        case ')': return take(Tok::RParen, 1);
        case '{': return take(Tok::LBrace, 1);
        case '}': return take(Tok::RBrace, 1);
        case '[': return take(Tok::LBracket, 1);
        case ']': return take(Tok::RBracket, 1);
        case ',': return take(Tok::Comma, 1);
        case '|': return take(Tok::Pipe, 1);
        case '$': return take(Tok::Dollar, 1);
        case '#': return take(Tok::Ne, 1);
        case '@': return take(Tok::At, 1);
        case '+':
            if (d == '+') return take(Tok::Inc, 2);
            if (d == '=') return take(Tok::PlusAssign, 2);
            return take(Tok::Plus, 1);
        case '-':
            if (d == '-') return take(Tok::Dec, 2);
            if (d == '=') return take(Tok::MinusAssign, 2);
            if (d == '>') return take(Tok::Arrow, 2);
            return take(Tok::Minus, 1);
        case '*':
            if (d == '*' && e == '=') return take(Tok::PowerAssign, 3);
            if (d == '*') return take(Tok::Power, 2);
            if (d == '=') return take(Tok::StarAssign, 2);
            return take(Tok::Star, 1);
        case '/':
            if (d == '=') return take(Tok::SlashAssign, 2);
            return take(Tok::Slash, 1);
        case '%':
            if (d == '=') return take(Tok::PercentAssign, 2);
            return take(Tok::Percent, 1);
        case '^':
            if (d == '=') return take(Tok::PowerAssign, 2);
            return take(Tok::Power, 1);
        case '=':
            if (d == '=') return take(Tok::EqEq, 2);
            return take(Tok::Eq, 1);
        case '!':
            if (d == '=') return take(Tok::Ne, 2);
            return take(Tok::Not, 1);
        case '<':
            if (d == '>') return take(Tok::Ne, 2);
            if (d == '=') return take(Tok::Le, 2);
            return take(Tok::Lt, 1);
        case '>':
            if (d == '=') return take(Tok::Ge, 2);
            return take(Tok::Gt, 1);
        case ':':
            if (d == '=') return take(Tok::Assign, 2);
            return take(Tok::Colon, 1);
        default:
            fail(std::string("unbekanntes Zeichen '") + c + "'");
        }
    }

    std::string_view s_;
    size_t i_ = 0;
    std::vector<Token> out_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) { return Lexer(text).run(); }

}  // namespace zev::macro

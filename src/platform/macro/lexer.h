// Tokens of the expression language. Keywords with points (.T. .AND. ...) and the three
// string quotes are recognised here; whether "[" opens a string or an index is decided by
// the token before it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zev::macro {

enum class Tok {
    End,
    Number,     // text holds the literal as written
    String,     // text holds the contents
    Ident,      // text holds the name as written
    True, False, Nil,
    And, Or, Not,
    LParen, RParen, LBrace, RBrace, LBracket, RBracket, Comma, Pipe,
    Plus, Minus, Star, Slash, Percent, Power,  // Power: ** and ^
    Eq, EqEq, Ne, Lt, Le, Gt, Ge, Dollar,      // Ne: != <> #
    Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign, PercentAssign, PowerAssign,
    Inc, Dec,
    Arrow,      // ->
    Colon,      // :
    Amp,        // & (macro); text holds the name for &name, empty for &(
    At          // @ (by reference)
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    size_t pos = 0;   // offset in the source
    size_t end = 0;   // offset after the token
    // For Amp: the macro name ended with a period ("&cPre.").
    bool macroDot = false;
    // Set when no blank separates this token from the previous one.
    bool glued = false;
};

// Splits the text into tokens; an unterminated string or an unknown character is an
// RtError EG_SYNTAX naming the text.
std::vector<Token> tokenize(std::string_view text);

}  // namespace zev::macro

#include "platform/base/picture.h"

#include "platform/base/cp850.h"
#include "platform/base/settings.h"

namespace zev {

namespace {

bool isDateLetter(char c) {
    return c == 'd' || c == 'D' || c == 'm' || c == 'M' || c == 'y' || c == 'Y';
}

bool isDigit(unsigned char c) { return isDigit850(c); }

bool isLogicalKey(unsigned char c) {
    const char u = upper850(static_cast<char>(c));
    return u == 'T' || u == 'F' || u == 'Y' || u == 'N';
}

bool isYesNoKey(unsigned char c) {
    const char u = upper850(static_cast<char>(c));
    return u == 'Y' || u == 'N';
}

// Sets the flag of one function letter (already upper-cased).
void setFunction(Picture& p, char letter) {
    switch (letter) {
        case '!': p.fUpper = true; break;
        case 'B': p.fB = true; break;
        case 'C': p.fC = true; break;
        case 'X': p.fX = true; break;
        case '(': p.fParen = true; break;
        case ')': p.fParenRight = true; break;
        case 'D': p.fD = true; break;
        case 'E': p.fE = true; break;
        case 'R': p.fR = true; break;
        case 'Z': p.fZ = true; break;
        case 'K': p.fK = true; break;
        case 'A': p.fA = true; break;
        default: break;
    }
}

bool acceptsC(char t, unsigned char c) {
    switch (t) {
        case 0: case 'X': case '!': return true;
        case 'A': return isAlpha850(c);
        case 'N': return isAlpha850(c) || isDigit(c);
        case '9': return isDigit(c);
        case '#': return isDigit(c) || c == ' ' || c == '.' || c == '+' || c == '-';
        case 'L': return isLogicalKey(c);
        case 'Y': return isYesNoKey(c);
        default: return false;
    }
}

}  // namespace

Picture Picture::parse(std::string_view pic) {
    Picture p;
    if (pic.empty() || pic[0] != '@') {
        p.templ = std::string(pic);
        return p;
    }
    std::size_t end = pic.find_first_of(" \t");
    const std::string_view funcs = pic.substr(1, end == std::string_view::npos ? end : end - 1);
    if (end != std::string_view::npos) p.templ = std::string(pic.substr(end + 1));
    p.functions = upper(funcs);
    for (std::size_t i = 0; i < p.functions.size(); ++i) {
        const char c = p.functions[i];
        if (c != 'S') {
            setFunction(p, c);
            continue;
        }
        int n = 0;
        while (i + 1 < p.functions.size() && isDigit(p.functions[i + 1]) && n < 100000)
            n = n * 10 + (p.functions[++i] - '0');
        p.scrollWidth = n;
    }
    return p;
}

char pictureDecimalChar(const Picture& p) { return p.fE ? ',' : settings().decimalPoint; }
char pictureThousandsChar(const Picture& p) { return p.fE ? '.' : settings().thousandsSep; }

std::string dateTemplate() {
    std::string t = settings().dateFormat;
    for (char& c : t)
        if (isDateLetter(c)) c = '9';
    return t;
}

std::string numericTemplate(int width, int dec) {
    if (dec < 0) dec = 0;
    int intWidth = width - (dec > 0 ? dec + 1 : 0);
    if (intWidth < 1) intWidth = 1;
    std::string t(intWidth, '9');
    if (dec > 0) t += '.' + std::string(dec, '9');
    return t;
}

bool isEditablePos(char t, char valueType) {
    switch (valueType) {
        case 'C': return t == 0 || std::string_view("X!ANL9#Y").find(t) != std::string_view::npos;
        case 'N': return t == 0 || t == '9' || t == '#' || t == '$' || t == '*';
        case 'D': return t == 0 || t == '9' || isDateLetter(t);
        case 'L': return t == 0 || t == 'L' || t == 'Y' || t == '#';
        default: return false;
    }
}

bool pictureAccepts(char t, char valueType, unsigned char c) {
    if (!isEditablePos(t, valueType)) return false;
    switch (valueType) {
        case 'C': return acceptsC(t, c);
        case 'N': return isDigit(c) || c == '-';
        case 'D': return isDigit(c);
        case 'L': return t == 'Y' ? isYesNoKey(c) : isLogicalKey(c);
        default: return false;
    }
}

char pictureStoreChar(char t, char valueType, bool fUpper, unsigned char c) {
    const char ch = static_cast<char>(c);
    const bool up = fUpper || t == '!' || t == 'Y' || valueType == 'L';
    return up ? upper850(ch) : ch;
}

}  // namespace zev

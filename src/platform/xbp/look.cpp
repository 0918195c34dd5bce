#include "platform/xbp/look.h"

#include <cctype>
#include <cmath>

namespace zev::xbp {

namespace {

struct ColorEntry {
    int number;
    QRgb rgb;
};

// One table for every colour number a window part can get. Colour 7 ("neutral") is a
// light tone on screen so that a focused field (text 1 on background 7) stays readable.
constexpr ColorEntry kColors[] = {
    {1, qRgb(0, 0, 255)},       {2, qRgb(255, 0, 0)},       {3, qRgb(255, 0, 255)},
    {4, qRgb(0, 255, 0)},       {5, qRgb(0, 255, 255)},     {6, qRgb(255, 255, 0)},
    {7, qRgb(255, 255, 215)},   {8, qRgb(128, 128, 128)},   {9, qRgb(0, 0, 128)},
    {10, qRgb(128, 0, 0)},      {11, qRgb(128, 0, 128)},    {12, qRgb(0, 128, 0)},
    {13, qRgb(0, 128, 128)},    {14, qRgb(128, 128, 0)},    {15, qRgb(204, 204, 204)},
    {XBPSYSCLR_BLACK, qRgb(0, 0, 0)},
    {XBPSYSCLR_WHITE, qRgb(255, 255, 255)},
    {XBPSYSCLR_3DFACE, qRgb(240, 240, 240)},
    {XBPSYSCLR_ENTRYFIELD, qRgb(255, 255, 255)},
};

std::string upperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

QColor windowColor(int n) {
    if (n == XBPSYSCLR_TRANSPARENT) return QColor(0, 0, 0, 0);
    if (n == 0) return QColor();  // the part's default background
    for (const auto& e : kColors)
        if (e.number == n) return QColor(e.rgb);
    return QColor(qRgb(240, 240, 240));  // other system colours: the dialog face
}

bool isTransparentColor(int n) { return n == XBPSYSCLR_TRANSPARENT; }

FontSpec parseCompoundName(std::string_view name) {
    FontSpec f;
    std::string s = trim(name);
    size_t i = 0;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ','))
        ++i;
    if (i > 0 && i < s.size() && s[i] == '.') {
        std::string num = s.substr(0, i);
        for (char& c : num)
            if (c == ',') c = '.';
        f.points = std::atof(num.c_str());
        s = trim(std::string_view(s).substr(i + 1));
    } else if (i == s.size() && i > 0) {
        f.points = std::atof(s.c_str());
        return f;
    }
    // Style words at the end: FETT, KURS..., also BOLD/ITALIC.
    std::vector<std::string> words;
    size_t p = 0;
    while (p < s.size()) {
        size_t q = s.find(' ', p);
        if (q == std::string::npos) q = s.size();
        if (q > p) words.push_back(s.substr(p, q - p));
        p = q + 1;
    }
    size_t faceWords = words.size();
    while (faceWords > 1) {
        std::string w = upperAscii(words[faceWords - 1]);
        if (w == "FETT" || w == "BOLD") f.bold = true;
        else if (w.rfind("KURS", 0) == 0 || w == "ITALIC") f.italic = true;
        else break;
        --faceWords;
    }
    for (size_t k = 0; k < faceWords; ++k) {
        if (k) f.face += ' ';
        f.face += words[k];
    }
    return f;
}

std::string fontFamily(std::string_view face) {
    std::string u = upperAscii(trim(face));
    if (u == "ARIAL" || u == "HELV" || u == "HELVETICA" || u == "SWISS" || u == "MS SANS SERIF")
        return "Liberation Sans";
    if (u == "COURIER NEW" || u == "COURIER" || u == "SYSTEM VIO")
        return "Liberation Mono";
    if (u == "TIMES NEW ROMAN" || u == "TIMES" || u == "TMS RMN" || u == "ROMAN")
        return "Liberation Serif";
    return u.empty() ? std::string("Liberation Sans") : trim(face);
}

QFont compoundFont(std::string_view name) {
    FontSpec spec = parseCompoundName(name);
    QFont f(QString::fromStdString(fontFamily(spec.face)));
    double pt = spec.points > 0 ? spec.points : 8.0;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pt * 96.0 / 72.0))));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    return f;
}

QFont defaultFont() { return compoundFont("8.Arial"); }

}  // namespace zev::xbp

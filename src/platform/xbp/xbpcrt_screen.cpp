#include "platform/xbp/xbpcrt_screen.h"

#include <algorithm>

#include "platform/base/cp850.h"
#include "platform/xbp/keys.h"

namespace zev::xbp {

namespace {

// One colour of a pair: letters N B G R W in any combination, or a number 0-15.
int colorNumber(std::string_view s) {
    if (s.empty()) return 0;
    if (std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int n = std::stoi(std::string(s));
        return n <= 15 ? n : -1;
    }
    int n = 0;
    for (char c : s) {
        switch (upper850(c)) {
            case 'N': break;
            case 'B': n |= 1; break;
            case 'G': n |= 2; break;
            case 'R': n |= 4; break;
            case 'W': n |= 7; break;
            default: return -1;
        }
    }
    return n;
}

std::string trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

}  // namespace

int parseColorPair(std::string_view pair) {
    std::string p = trimmed(pair);
    if (p.empty()) return -1;
    bool bright = false, blink = false;
    std::string clean;
    for (char c : p) {
        if (c == '+') bright = true;
        else if (c == '*') blink = true;
        else if (c != ' ') clean += c;
    }
    const size_t slash = clean.find('/');
    const int fg = colorNumber(clean.substr(0, slash));
    const int bg = slash == std::string::npos ? 0 : colorNumber(std::string_view(clean).substr(slash + 1));
    if (fg < 0 || bg < 0) return -1;
    return ((bg | (blink ? 8 : 0)) & 0x0F) << 4 | ((fg | (bright ? 8 : 0)) & 0x0F);
}

CrtColors parseColorSpec(std::string_view spec, const CrtColors& base) {
    CrtColors c = base;
    int* fields[] = {&c.standard, &c.enhanced, &c.border, &c.background, &c.unselected};
    size_t start = 0;
    for (int i = 0; i < 5 && start <= spec.size(); ++i) {
        const size_t comma = spec.find(',', start);
        const std::string_view entry = spec.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const int attr = parseColorPair(entry);
        if (attr >= 0) *fields[i] = attr;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return c;
}

int textModeKey(int key) {
    switch (key) {
        case xbeK_UP: return 5;
        case xbeK_DOWN: return 24;
        case xbeK_LEFT: return 19;
        case xbeK_RIGHT: return 4;
        case xbeK_PGUP: return 18;
        case xbeK_PGDN: return 3;
        case xbeK_HOME: return 1;
        case xbeK_END: return 6;
        case xbeK_INS: return 22;
        case xbeK_DEL: return 7;
        case xbeK_F1: return 28;
        default: break;
    }
    if (key >= xbeK_F2 && key <= xbeK_F10) return -(key - xbeK_F2 + 1);
    return key;
}

bool& crtWrap() {
    static bool wrap = false;
    return wrap;
}

const std::string& CrtScreen::doubleFrame() {
    static const std::string frame{'\xC9', '\xCD', '\xBB', '\xBA', '\xBC', '\xCD', '\xC8', '\xBA'};
    return frame;
}

CrtScreen::CrtScreen(int rows, int cols)
    : rows_(std::max(1, rows)), cols_(std::max(1, cols)), cells_(static_cast<size_t>(rows_) * cols_) {}

void CrtScreen::changed() {
    if (onChange) onChange();
}

std::string CrtScreen::setColor(std::string_view spec) {
    std::string previous = colorSpec_;
    if (!trimmed(spec).empty()) {
        colors_ = parseColorSpec(spec, colors_);
        colorSpec_ = std::string(spec);
    }
    return previous;
}

void CrtScreen::put(int row, int col, unsigned char ch, int attr) {
    if (!inside(row, col)) return;
    at(row, col) = {ch, static_cast<unsigned char>(attr)};
}

void CrtScreen::say(int row, int col, std::string_view text) { sayAttr(row, col, text, colors_.standard); }

void CrtScreen::sayAttr(int row, int col, std::string_view text, int attr) {
    int c = col;
    for (char ch : text) put(row, c++, static_cast<unsigned char>(ch), attr);
    row_ = std::clamp(row, 0, maxRow());
    col_ = std::clamp(c, 0, cols_);
    changed();
}

void CrtScreen::sayColor(int row, int col, std::string_view text, std::string_view colorSpec) {
    sayAttr(row, col, text, parseColorSpec(colorSpec, colors_).standard);
}

void CrtScreen::out(std::string_view text) { say(row_, col_, text); }

void CrtScreen::newLine() {
    col_ = 0;
    if (row_ < maxRow()) {
        ++row_;
    } else {
        cells_.erase(cells_.begin(), cells_.begin() + cols_);
        cells_.resize(static_cast<size_t>(rows_) * cols_, Cell{' ', static_cast<unsigned char>(colors_.standard)});
    }
    changed();
}

void CrtScreen::setPos(int row, int col) {
    row_ = std::clamp(row, 0, maxRow());
    col_ = std::clamp(col, 0, maxCol());
    changed();
}

void CrtScreen::setCursor(bool on) {
    cursorOn_ = on;
    changed();
}

void CrtScreen::clear() {
    clearRect(0, 0, maxRow(), maxCol());
    setPos(0, 0);
}

void CrtScreen::clearRect(int top, int left, int bottom, int right) {
    for (int r = std::max(0, top); r <= std::min(bottom, maxRow()); ++r)
        for (int c = std::max(0, left); c <= std::min(right, maxCol()); ++c) put(r, c, ' ', colors_.standard);
    changed();
}

void CrtScreen::box(int top, int left, int bottom, int right, std::string_view frame) {
    boxAttr(top, left, bottom, right, frame, colors_.standard);
}

void CrtScreen::boxAttr(int top, int left, int bottom, int right, std::string_view frame, int attr) {
    const std::string f = frame.empty() ? doubleFrame() : std::string(frame);
    auto ch = [&f](size_t i) { return static_cast<unsigned char>(i < f.size() ? f[i] : f.back()); };
    if (f.size() >= 9)
        for (int r = top + 1; r < bottom; ++r)
            for (int c = left + 1; c < right; ++c) put(r, c, ch(8), attr);
    for (int c = left + 1; c < right; ++c) {
        put(top, c, ch(1), attr);
        put(bottom, c, ch(5), attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(r, right, ch(3), attr);
        put(r, left, ch(7), attr);
    }
    put(top, left, ch(0), attr);
    put(top, right, ch(2), attr);
    put(bottom, right, ch(4), attr);
    put(bottom, left, ch(6), attr);
    changed();
}

void CrtScreen::setAttr(int top, int left, int bottom, int right, int attr) {
    for (int r = std::max(0, top); r <= std::min(bottom, maxRow()); ++r)
        for (int c = std::max(0, left); c <= std::min(right, maxCol()); ++c)
            at(r, c).attr = static_cast<unsigned char>(attr);
    changed();
}

std::string CrtScreen::save(int top, int left, int bottom, int right) const {
    std::string out;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const Cell cell = inside(r, c) ? at(r, c) : Cell{};
            out += static_cast<char>(cell.ch);
            out += static_cast<char>(cell.attr);
        }
    return out;
}

void CrtScreen::restore(int top, int left, int bottom, int right, std::string_view saved) {
    size_t i = 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right && i + 1 < saved.size(); ++c, i += 2)
            put(r, c, static_cast<unsigned char>(saved[i]), static_cast<unsigned char>(saved[i + 1]));
    changed();
}

void CrtScreen::prompt(int row, int col, std::string_view text) {
    prompts_.push_back({row, col, std::string(text)});
    say(row, col, text);
}

void CrtScreen::showPrompts(int current) {
    for (size_t i = 0; i < prompts_.size(); ++i) {
        const Prompt& p = prompts_[i];
        sayAttr(p.row, p.col, p.text, static_cast<int>(i) + 1 == current ? colors_.enhanced : colors_.standard);
    }
}

int CrtScreen::firstLetter(int key) const {
    const char wanted = upper850(static_cast<char>(key));
    for (size_t i = 0; i < prompts_.size(); ++i)
        if (!prompts_[i].text.empty() && upper850(prompts_[i].text[0]) == wanted) return static_cast<int>(i) + 1;
    return 0;
}

int CrtScreen::menuTo(int start, const KeyReader& readKey) {
    const int n = static_cast<int>(prompts_.size());
    if (n == 0) return 0;
    int current = std::clamp(start, 1, n);
    int chosen = -1;
    while (chosen < 0) {
        showPrompts(current);
        const int key = textModeKey(readKey());
        switch (key) {
            case 5: case 19: current = current > 1 ? current - 1 : (crtWrap() ? n : 1); break;
            case 24: case 4: current = current < n ? current + 1 : (crtWrap() ? 1 : n); break;
            case 1: current = 1; break;
            case 6: current = n; break;
            case 13: case 18: case 3: chosen = current; break;
            case 27: chosen = 0; break;
            default:
                if (key >= 32 && key <= 255) {
                    if (const int m = firstLetter(key)) chosen = current = m;
                }
                break;
        }
    }
    showPrompts(current);
    prompts_.clear();
    return chosen;
}

unsigned char CrtScreen::charAt(int row, int col) const { return inside(row, col) ? at(row, col).ch : ' '; }

int CrtScreen::attrAt(int row, int col) const { return inside(row, col) ? at(row, col).attr : 0; }

std::string CrtScreen::line(int row) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) s += static_cast<char>(charAt(row, c));
    return s;
}

std::string CrtScreen::dump() const {
    std::string s;
    for (int r = 0; r < rows_; ++r) {
        if (r > 0) s += '\n';
        s += line(r);
    }
    return s;
}

}  // namespace zev::xbp

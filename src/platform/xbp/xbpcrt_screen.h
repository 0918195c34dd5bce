// The character grid of the text console, free of Qt: rows x columns of cp850 characters
// with colour attributes (background in the high nibble, foreground in the low one),
// colour texts ("GR+/B,W+/R,,,N/W"), positioned output, frames, clearing, attribute
// changes, screen save/restore, and the menu of @ PROMPT / MENU TO. A window (XbpCrt)
// shows a grid; the null console is a grid nobody sees, for output before any window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::xbp {

// The five colours of a colour text: standard, enhanced, border, background, unselected.
struct CrtColors {
    int standard = 0x07;
    int enhanced = 0x70;
    int border = 0x00;
    int background = 0x00;
    int unselected = 0x70;
};

// "GR+/B" -> attribute 0x1E: letters N B G BG R RB GR W (or digits 0-15), '+' bright
// foreground, '*' bright background, '/' before the background. -1 for an empty or
// unreadable text.
int parseColorPair(std::string_view pair);
// A colour text applied over `base`: empty entries keep base's colour.
CrtColors parseColorSpec(std::string_view spec, const CrtColors& base);

// Keys as the text console reads them: the GUI key numbers of the arrows, paging keys,
// Home/End, Ins/Del and F1-F10 become the text-mode numbers (Up 5, Down 24, Left 19,
// Right 4, PgUp 18, PgDn 3, Home 1, End 6, Ins 22, Del 7, F1 28, F2..F10 -1..-9);
// other numbers stay.
int textModeKey(int guiKey);

// The program-wide wrap setting of MENU TO (SET WRAP).
bool& crtWrap();

class CrtScreen {
public:
    // Reads the next key (GUI or text-mode numbering) for MENU TO.
    using KeyReader = std::function<int()>;
    // The default frame: cp850 double lines 201,205,187,186,188,205,200,186.
    static const std::string& doubleFrame();

    explicit CrtScreen(int rows = 25, int cols = 80);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int maxRow() const { return rows_ - 1; }
    int maxCol() const { return cols_ - 1; }

    // Installs a colour text (empty entries keep theirs); answers the previous text.
    std::string setColor(std::string_view spec);
    const std::string& colorSpec() const { return colorSpec_; }
    const CrtColors& colors() const { return colors_; }

    // Positioned output in the standard colour (or an attribute); text past the right edge
    // is cut. The cursor ends after the text.
    void say(int row, int col, std::string_view text);
    void sayAttr(int row, int col, std::string_view text, int attr);
    // @ row, col SAY text COLOR spec: in the standard colour of that colour text.
    void sayColor(int row, int col, std::string_view text, std::string_view colorSpec);
    // Output at the cursor.
    void out(std::string_view text);
    // Cursor to the start of the next row; on the last row the grid scrolls up one row and
    // the new last row is blank in the standard colour.
    void newLine();
    void setPos(int row, int col);
    int row() const { return row_; }
    int col() const { return col_; }
    bool cursorOn() const { return cursorOn_; }
    void setCursor(bool on);

    void clear();
    // Blanks in the standard colour.
    void clearRect(int top, int left, int bottom, int right);
    // A frame of up to eight characters (top-left, top, top-right, right, bottom-right,
    // bottom, bottom-left, left; a shorter text repeats its last character) and an optional
    // ninth that fills the inside. Empty: the double frame.
    void box(int top, int left, int bottom, int right, std::string_view frame = {});
    void boxAttr(int top, int left, int bottom, int right, std::string_view frame, int attr);
    // Every cell keeps its character and takes `attr`.
    void setAttr(int top, int left, int bottom, int right, int attr);
    // Characters and attributes of a rectangle, and back.
    std::string save(int top, int left, int bottom, int right) const;
    void restore(int top, int left, int bottom, int right, std::string_view saved);

    // @ row, col PROMPT text: drawn in the standard colour and kept for the next MENU TO.
    void prompt(int row, int col, std::string_view text);
    // MENU TO: arrows move (wrapping when crtWrap() is on), Home/End go to the ends, the
    // first character of a prompt selects it, Enter/PgUp/PgDn take the current one, Esc
    // gives 0. Answers the number of the chosen prompt; the prompt list is emptied.
    int menuTo(int start, const KeyReader& readKey);
    size_t promptCount() const { return prompts_.size(); }

    unsigned char charAt(int row, int col) const;
    int attrAt(int row, int col) const;
    // The text of a row, and of the whole grid (rows joined by '\n').
    std::string line(int row) const;
    std::string dump() const;

    // Called after every change (the window repaints).
    std::function<void()> onChange;

private:
    struct Cell {
        unsigned char ch = ' ';
        unsigned char attr = 0x07;
    };
    struct Prompt {
        int row, col;
        std::string text;
    };
    bool inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    Cell& at(int row, int col) { return cells_[row * cols_ + col]; }
    const Cell& at(int row, int col) const { return cells_[row * cols_ + col]; }
    void put(int row, int col, unsigned char ch, int attr);
    void changed();
    void showPrompts(int current);
    int firstLetter(int key) const;

    int rows_, cols_;
    std::vector<Cell> cells_;
    CrtColors colors_;
    std::string colorSpec_ = "W/N,N/W,N/N,N/N,N/W";
    int row_ = 0, col_ = 0;
    bool cursorOn_ = false;
    std::vector<Prompt> prompts_;
};

}  // namespace zev::xbp

// Where screen output of the device layer goes: the text console. The GUI layer's console
// window installs itself; until then (and in tests) a console that nobody sees keeps the
// characters in a 25 x 80 grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zev::dev {

class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void setPos(int row, int col) = 0;
    // Writes at the cursor, which moves behind the text.
    virtual void write(std::string_view cp850) = 0;
    // Carriage return and line feed.
    virtual void newLine() = 0;
    virtual int row() const = 0;
    virtual int col() const = 0;
};

// The console nobody sees: a grid of rows x cols characters (blanks at start).
class NullConsole : public ConsoleSink {
public:
    explicit NullConsole(int rows = 25, int cols = 80);
    void setPos(int row, int col) override;
    void write(std::string_view cp850) override;
    void newLine() override;
    int row() const override { return row_; }
    int col() const override { return col_; }
    // One row of the grid, trailing blanks included.
    const std::string& line(int row) const;

private:
    std::vector<std::string> grid_;
    int row_ = 0;
    int col_ = 0;
};

// The installed console (the null console when none was installed).
ConsoleSink& console();
// Installs a console; nullptr goes back to the null console. Returns the previous one.
ConsoleSink* setConsole(ConsoleSink* sink);

}  // namespace zev::dev

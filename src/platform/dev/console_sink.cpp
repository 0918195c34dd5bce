#include "platform/dev/console_sink.h"

#include <algorithm>

namespace zev::dev {

NullConsole::NullConsole(int rows, int cols) : grid_(static_cast<size_t>(std::max(rows, 1)), std::string(std::max(cols, 1), ' ')) {}

void NullConsole::setPos(int row, int col) {
    row_ = std::clamp(row, 0, static_cast<int>(grid_.size()) - 1);
    col_ = std::max(col, 0);
}

void NullConsole::write(std::string_view s) {
    std::string& l = grid_[static_cast<size_t>(row_)];
    for (char c : s) {
        if (col_ < static_cast<int>(l.size())) l[static_cast<size_t>(col_)] = c;
        ++col_;
    }
}

void NullConsole::newLine() {
    col_ = 0;
    if (row_ + 1 < static_cast<int>(grid_.size())) {
        ++row_;
        return;
    }
    // Scroll up one line at the bottom.
    grid_.erase(grid_.begin());
    grid_.push_back(std::string(grid_.front().size(), ' '));
}

const std::string& NullConsole::line(int row) const {
    return grid_[static_cast<size_t>(std::clamp(row, 0, static_cast<int>(grid_.size()) - 1))];
}

namespace {
NullConsole& nullConsole() {
    static NullConsole c;
    return c;
}
ConsoleSink*& installed() {
    static ConsoleSink* s = nullptr;
    return s;
}
}  // namespace

ConsoleSink& console() { return installed() ? *installed() : nullConsole(); }

ConsoleSink* setConsole(ConsoleSink* sink) {
    ConsoleSink* old = installed();
    installed() = sink;
    return old;
}

}  // namespace zev::dev

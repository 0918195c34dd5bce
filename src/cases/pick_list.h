// The pick lists of the case helpers (case search, address pick): a data-bound dialog owned
// by the caller's window, holding the platform's generic browse over the current work area.
// Double click, Enter and F10 end it with the marked record; Esc abandons it.
#pragma once

#include <string>
#include <vector>

#include "platform/rt/value.h"

namespace zev::cases {

struct PickColumn {
    std::string field;
    int width;
    std::string heading;
};

struct PickList {
    std::string title;
    int width = 0, height = 0;      // dialog size in pixels, placed at {10, 10}
    int background = 0;             // colour of the drawing area
    int browseWidthPercent = 100;   // docked at the top, full height
    std::vector<PickColumn> columns;
};

// Runs the list over the current work area; oDlg1 is the caller's drawing area (its cargo
// owns the list). The variable oCB holds the list's drawing area meanwhile. Answers false
// when the list was abandoned with Esc.
bool runPickList(const Value& oDlg1, const PickList& list);

}  // namespace zev::cases

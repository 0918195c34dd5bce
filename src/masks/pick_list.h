// Pick lists: a data-bound dialog owned by the caller's window, holding the platform's
// generic browse over the current work area. Double click, Enter and F10 end it with the
// marked record; Esc abandons it. The case search, the address pick, the order line lookup
// and the article picker use it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "masks/ovdialog.h"
#include "platform/rt/value.h"

namespace zev::masks {

struct PickColumn {
    std::string field;
    int width;  // characters; 0: the field's width
    std::string heading;
    bool flag = false;  // the generic browse's column flag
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

// The loop of a list dialog until it closes: an item selected in the browse that has the
// focus (double click), Enter or F10 close it with the marked record, Esc closes it without;
// any other key goes to otherKey first. Every event goes on to its target afterwards.
// Answers false after Esc. The register search, the insurer list and the article picker run
// their windows with it.
bool runPickLoop(const std::shared_ptr<OVDialog>& dlg, const std::function<void(int)>& otherKey = {});

}  // namespace zev::masks

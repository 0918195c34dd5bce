// The editing of invoice lines in a grid over a work copy, shared by the invoice editor
// (work copy r_<order>, area 13) and the batch entry (auf5<n>, area 14): the window with the
// grid, the event loop, and the cell keys both offer - article lookup by number, text
// search, series steps, line insertion and removal, the help text, the invoice selector's
// refusal of other characters. The order a line belongs to is the caller's: one order in
// the editor, the line's or the order field's in the batch entry.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editctl/xbpget.h"
#include "masks/ovdialog.h"
#include "platform/rt/value.h"
#include "platform/xbp/xbpbrowse.h"

namespace zev::invoicing {

// The text and the number a cell editor holds; shows a value in it without marking it changed.
std::string typedText(const xbp::XbpPtr& editor);
double typedNumber(const xbp::XbpPtr& editor);
void showInEditor(const xbp::XbpPtr& editor, const Value& v);
// Shows a text in it as typed: leaving the cell stores it.
void showTyped(const xbp::XbpPtr& editor, const std::string& text);

// What a typed description makes of its line: the article number typed before it, the kind
// ("kennz") and invoice ("rn") the line takes, and the order it is written to.
struct LineKind {
    double article = 0;
    std::string kind, invoice;
    double previousOrder = 0;  // the order of the line before (the line's own on the first)
    double order = 0;          // the screen's choice
};

class LineEditing {
public:
    LineEditing(int copyArea, Value nFontR) : copyArea_(copyArea), nFontR_(std::move(nFontR)) {}

    // The window (colour of its drawing area) and the grid over the work copy, scaled by nV;
    // columns added by leadingColumns come before the line columns. Shown by show().
    void build(const std::string& title, const Value& oDlg1, double nV, int colour,
               const std::function<void(const xbp::XbpBrowsePtr&)>& leadingColumns = {});
    void show();
    // Runs the window's events until it closes. onKey answers true to swallow a key;
    // onClose runs on every close event and answers false to keep the window open. The
    // window stays on screen (and modal) until close().
    void run(const std::function<bool(int, const xbp::XbpPtr&)>& onKey, const std::function<bool()>& onClose = {});
    void close();
    // What a failed write of the work copy (file copyName) is told as: a write of `what`
    // ("Rechnung zu Auftrag 1042").
    void nameWrites(std::string what, std::string copyName);

    // An entry field on the row above the grid (y 440, 25 high), `length` characters.
    std::shared_ptr<editctl::XbpGet> entryField(int x, int w, int length, const Value& link, int group = xbp::XBP_NO_GROUP) const;

    // The grid column whose cell editor is target, 0 when target is no cell editor.
    int editingColumn(const xbp::XbpPtr& target) const;
    // Ends the grid's cell edit as Enter ends it before the lines are saved, posted or
    // printed: cellKey runs the column's rule on the open editor, then a changed cell is
    // written, so what was typed is what is stored and printed.
    void finishCell(const std::function<void(int, const xbp::XbpPtr&)>& cellKey);
    void refresh();

    // The rule of the description column, in three steps the screens wrap in their own work.
    // The description typed into the current line is stored; false when it is the stored one
    // and the line has its kind already (nothing more to do).
    bool takeDescription(const xbp::XbpPtr& editor) const;
    // The kind and invoice the line takes by the article number typed before the description:
    // none - those of the line before (the first line keeps its own); "1" or "2" - an own or
    // an outside service on the invoice the selector shows ("R": the main invoice).
    LineKind typedKind(const std::string& selector) const;
    // Writes order, kind and invoice. A line typed as an own service ("1") takes the full VAT
    // key "3", an outside service ("2") none, as the articles of each kind carry them; every
    // other line keeps its key.
    void setKind(const LineKind& k) const;

    // The keys both screens share. A key typed into the invoice selector that is no invoice
    // number is refused with the tone (answers true); Ctrl+Ins, Alt+E and Ctrl+Del on the
    // grid insert or remove a line; F1 shows the help text.
    bool refusedSelectorKey(int key, const xbp::XbpPtr& target, const xbp::XbpPtr& selector) const;
    bool lineKey(int key, const xbp::XbpPtr& target);
    void help();

    // The article number typed into the cell editor: the line is filled from it, or from the
    // pick list at the nearest article; with `pick` the pick list opens also for a known one.
    // False when the pick list was left without a choice: the cell then shows the line's
    // article number again, or with `keepTyped` what was typed, still to be stored.
    bool articleLookup(const xbp::XbpPtr& editor, const std::string& order, bool pick = false, bool keepTyped = false);
    // The pick list of the articles whose description holds the typed text.
    void textSearch(const xbp::XbpPtr& editor, const std::string& order);
    // F6 the next, F5 the previous article of the series offered in the pick list; the grid
    // moves on to the next line.
    void seriesStep(bool forward, const xbp::XbpPtr& editor, const std::string& order);

    Value drawingArea() const;
    const std::shared_ptr<masks::OVDialog>& dialog() const { return dlg_; }
    const xbp::XbpBrowsePtr& browse() const { return browse_; }

private:
    int copyArea_;
    Value nFontR_;
    double nV_ = 1;
    std::string cArt_;  // the article number of the last lookup
    std::string what_, copyName_;
    std::shared_ptr<masks::OVDialog> dlg_;
    xbp::XbpBrowsePtr browse_;
    std::shared_ptr<Value> browseRef_ = std::make_shared<Value>();
};

}  // namespace zev::invoicing

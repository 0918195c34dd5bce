// XbpGet: the program's single-line entry field. A single-line edit with an invisible edit
// engine (InvisibleGet) inside: the value, read and written through the data link, is
// formatted by the picture into the engine's edit buffer, edited key by key and turned back
// into a value; the edit shows the buffer and a marked range. Entry and exit, and every key
// the field does not consume, are negotiated with the field's controller.
//
// Positions count from 1; the marked range {from, to} marks from the smaller to the one
// before the larger, the caret stands at `to`. The caret marking of edit position p is {p, p}
// in insert mode and {p, p+1} (a block caret) in overwrite mode.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "editctl/invisible_get.h"
#include "platform/xbp/xbpsle.h"

namespace zev::editctl {

class XbpGet;
using XbpGetPtr = std::shared_ptr<XbpGet>;

// The items of the shared context menu.
enum XbpGetMenuItem : int {
    MENU_CHECK = 1, MENU_UNDO = 2, MENU_CUT = 4, MENU_COPY = 5, MENU_PASTE = 6,
    MENU_DELETE = 7, MENU_MARKALL = 9
};

class XbpGet : public xbp::XbpSLE {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // new(oParent, oOwner, aPos, aSize, aPP, lVisible): init, not yet created.
    static XbpGetPtr make(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                          const Value& size = {}, const Value& presParam = {},
                          const Value& visible = {});

    // ---- class -----------------------------------------------------------------------
    // The one context menu of all entry fields (made by initClass at the first use).
    static const Value& contextMenu();
    static void initClass();

    // ---- exported members ------------------------------------------------------------
    Value value;
    Value preBlock;
    Value postBlock;
    Value controller;
    // Network installation: the work area whose current record a write locks; by default
    // the area selected when the field is created (NIL: the area selected at the write).
    Value workArea;

    const Value& picture() const { return picture_; }
    // Stores a text and hands it to the engine; anything else changes nothing.
    const Value& setPicture(const Value& p);

    // ---- life cycle ----------------------------------------------------------------------
    void init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
              const Value& size = {}, const Value& presParam = {},
              const Value& visible = {}) override;
    void create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                const Value& size = {}, const Value& presParam = {},
                const Value& visible = {}) override;

    // ---- value and data link ---------------------------------------------------------------
    // Loads the field: the given value, or (nullopt) the data link's.
    XbpGet& SetData(const std::optional<Value>& xData = std::nullopt);
    // Writes the value through the data link; answers the value.
    Value GetData(bool lSetOriginal = true);
    XbpGet& Undo();
    XbpGet& SetEditBuffer(const std::string& cBuffer);
    bool Clear();
    XbpGet& home();
    bool preValidate();
    bool postValidate();
    bool badDate();

    // The toolkit's setData/getData reach the field's own.
    bool setData(const Value& xData) override;
    Value getData() override;

    // ---- keys, mouse, clipboard (the editing side) ----------------------------------------
    void keyboard(int nKey) override;
    void lbUp(const Value& mp1, const Value& mp2) override;
    void rbDown(const Value& mp1, const Value& mp2) override;
    void rbUp(const Value& mp1, const Value& mp2) override;
    XbpGet& CutMarked();
    XbpGet& PasteMarked();
    XbpGet& DeleteMarked();
    // Runs context-menu item nItem.
    XbpGet& runMenuItem(int nItem);
    void itemSelected(const Value& mp1, const Value& mp2) override;

    // ---- focus ------------------------------------------------------------------------------
    void setInputFocus(const Value& mp1, const Value& mp2) override;
    void killInputFocus(const Value& mp1, const Value& mp2) override;

    // ---- read access -------------------------------------------------------------------------
    const InvisibleGetPtr& engine() const { return get_; }
    const Value& original() const { return original_; }
    // The value last read or written through the data link: what the field's record holds
    // as far as the field knows.
    const Value& stored() const { return stored_; }
    // The value the field last loaded (creation or SetData): what its record held before
    // anything typed into the field since was written there.
    const Value& loaded() const { return loaded_; }
    static bool insertMode();
    static void setInsertMode(bool on);

protected:
    static void enableMenuItems(XbpGet& oXbpGet);

private:
    bool engineHasFocus() const { return get_ && get_->hasFocus(); }
    char engineType() const;
    bool isNumeric() const { return engineType() == 'N'; }
    int editPos() const;
    void setEditPos(int p);
    void setCaretMarking(int p);
    // The edit position follows the caret a click put; answers whether nothing is marked.
    bool followClickedCaret();
    void setCaretMarking() { setCaretMarking(editPos()); }
    // The shown text of the engine's buffer (numbers without trailing blanks).
    std::string bufferAsShown() const;
    // The value formatted by the engine's picture (unfocused shown text).
    std::string formattedValue() const;
    void recomputeChanged();
    // Shown text := buffer, value := converted buffer, changed recomputed; only when they differ.
    void syncWithBuffer();
    bool askController(const char* method);
    bool controllerKeyboard(int nKey);
    Value makeValueBlock();

    // Key handling: the rows of the key table. Each answers whether it took the key and may
    // clear the caret or handled flags.
    struct KeyState {
        int from, to;
        bool caret = true;
        bool handled = true;
    };
    bool markingKey(int nKey, KeyState& k);
    bool movementKey(int nKey, KeyState& k);
    bool editingKey(int nKey, KeyState& k);
    void typeChar(unsigned char c, const KeyState& k);
    // A whole number stands right-aligned in its buffer and fills it to the end. With the
    // caret after it (End puts it there) BackSpace takes its last digit and a typed digit is
    // appended, the digits moving within the blanks before them, as at the end of any entry
    // field; the engine alone would stop at the full buffer.
    bool atEndOfWholeNumber() const;
    void endOfWholeNumberKey(char c);
    // After an engine move or input that tried to pass the last editable position.
    void stepPastTypeOut();
    bool blankAtEditPos() const;

    InvisibleGetPtr get_;
    Value original_;
    Value stored_;
    Value loaded_;
    Value picture_;
    bool leaving_ = false;
};

// Registers the class functions XbpGet() for run-time expressions.
void registerXbpGetClass();

}  // namespace zev::editctl

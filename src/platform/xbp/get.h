// The edit-buffer class `Get`: a value read through a set/get block, turned through its
// picture into an edit buffer while it has the focus, edited key by key under the picture
// (cursor moves, insert/overstrike, deletes) and turned back into a value (`assign`).
// It draws nothing; the entry field shows its buffer. Positions are 1-based as the users
// of the class count them; `pos` may stand one after the buffer (the caret after the text).
#pragma once

#include <memory>
#include <string>

#include "platform/rt/object.h"
#include "platform/xbp/get_mask.h"

namespace zev::xbp {

class Get : public Object {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    static std::shared_ptr<Get> make(Value block = {}, std::string name = {}, Value picture = {});
    // init(row, col, block, name, picture, color, valid, when)
    Get& init(int row, int col, Value block, Value name, Value picture, Value color, Value valid,
              Value when);

    // --- state -----------------------------------------------------------------------
    const Value& block() const { return block_; }
    void setBlock(Value b) { block_ = std::move(b); }
    bool hasFocus() const { return hasFocus_; }
    // The edit buffer; NIL (an empty text here) without focus.
    const std::string& buffer() const { return buffer_; }
    // Replaces the buffer; a shorter text is padded with blanks to the buffer's length (the
    // entry field hands back its shown text without trailing blanks).
    void setBuffer(std::string b);
    int pos() const { return hasFocus_ ? pos_ + 1 : 0; }
    // Puts the cursor on `p` or the next editable position (the previous one when none
    // follows); one past the buffer stands for "after the text".
    void setPos(int p);
    // The edit position a mouse click before character `p` stands for: `p` or the next
    // editable position (the previous one when none follows), but never past the text typed
    // so far: at most the editable position after its last non-blank character, which is
    // the first one of an empty buffer and the last one of a full buffer.
    int clickPos(int p) const;
    // C N D L of the value at focus time (of the current value without focus).
    char type();
    const Value& picture() const { return picture_; }
    void setPicture(Value p) { picture_ = std::move(p); }
    const Value& original() const { return original_; }
    bool changed() const { return changed_; }
    void setChanged(bool c) { changed_ = c; }
    bool clear() const { return clear_; }
    void setClear(bool c) { clear_ = c; }
    bool typeOut() const { return typeOut_; }
    bool rejected() const { return rejected_; }
    bool minus() const { return minus_; }
    // Decimal point position of a number (Len(buffer)+1 without one); 0 for other types.
    int decPos() const;
    bool badDate() const;

    // --- lifecycle -------------------------------------------------------------------
    Get& setFocus();
    Get& killFocus();
    Get& reset();
    Get& updateBuffer();
    Get& undo();
    Get& assign();
    Value varGet();
    Value varPut(const Value& v);
    Value unTransform() const;
    // Draws nothing: the entry field shows the buffer.
    virtual Get& display() { return *this; }

    // --- cursor ----------------------------------------------------------------------
    Get& home();
    Get& end();
    Get& left();
    Get& right();
    Get& wordLeft();
    Get& wordRight();
    Get& toDecPos();

    // --- editing ---------------------------------------------------------------------
    Get& backSpace();
    Get& del();
    Get& delWordLeft();
    Get& delWordRight();
    Get& delEnd();
    Get& insert(char c);
    Get& overStrike(char c);

    // Members reached only by expressions and the reader.
    Value name, colorSpec, preBlock, postBlock, cargo;
    int row = 0, col = 0;

private:
    void buildBuffer(const Value& v);
    // Buffer from v, cursor to the first editable position, clear armed.
    void restart(const Value& v);
    void armClear();
    void startMessage();
    int firstEditable() const { return mask_.firstEditable(buffer_); }
    int lastEditable() const { return mask_.lastEditable(buffer_); }
    bool editableAt(int i) const { return mask_.editable(buffer_, i); }
    // Deletes the character at `i`: the rest of its run shifts left, a blank enters at the end.
    void deleteAt(int i);
    bool typeChar(char c, bool insertMode);
    bool takeFirstKey(unsigned char c);
    bool minusAllowed(int i) const;
    void clearBuffer();
    void refreshMinus();

    Value block_, picture_, original_;
    GetMask mask_;
    std::string buffer_;
    int pos_ = 0;  // 0-based; buffer size = after the text
    bool hasFocus_ = false, changed_ = false, clear_ = false;
    bool typeOut_ = false, rejected_ = false, minus_ = false;
};

using GetPtr = std::shared_ptr<Get>;

// Registers the class function Get() for run-time expressions.
void registerGetClass();

}  // namespace zev::xbp

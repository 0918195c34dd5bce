// Single-line edit (XbpSLE) and multi-line edit (XbpMLE). Texts are cp850; the marked range
// is {from, to} counted from 1 with the caret at `to` (to may be smaller than from).
#pragma once

#include <optional>
#include <utility>

#include "platform/xbp/xbppart.h"

class QLineEdit;
class QPlainTextEdit;

namespace zev::xbp {

class XbpSLE : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    Value dataLink;
    // Validation block, called with the control; false refuses its value (a data-bound
    // window then undoes the control instead of writing it).
    Value validate;
    bool changed = false;

    int bufferLength() const { return bufferLength_; }
    void setBufferLength(int n);
    bool editable() const { return editable_; }
    void setEditable(bool on);

    // The shown text.
    std::string editBuffer() const;
    // Replaces the shown text (with an argument), or loads it through the data link.
    virtual bool setData(const Value& text);
    bool setData();
    // The shown text, written through the data link when there is one.
    virtual Value getData();

    // {from, to}: caret at to.
    std::pair<int, int> queryMarked() const;
    void setMarked(int from, int to);
    // Scrolls so that character n is the first visible one.
    void setFirstChar(int n);
    // Clipboard: copy/cut answer the number of characters; paste inserts at the caret.
    int copyMarked();
    int cutMarked();
    int pasteMarked();
    void clear();

    // The marked range is shown only while the field has the input focus; without it the
    // field keeps the range and shows a plain caret.
    void inputFocusNoted(bool gained) override;

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    QLineEdit* edit() const;

private:
    std::pair<int, int> shownMarked() const;
    void showMarked(int from, int to);
    void revealMarked();

    std::optional<std::pair<int, int>> keptMarked_;
    int bufferLength_ = 0;
    bool editable_ = true;
    std::string pending_;
};

class XbpMLE : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    Value dataLink;
    // Validation block, called with the control; false refuses its value (a data-bound
    // window then undoes the control instead of writing it).
    Value validate;
    bool changed = false;
    bool wordWrap = true;
    bool ignoreTab = false;
    bool horizScroll = true;
    bool vertScroll = true;
    int bufferLength = 32000;

    bool editable() const { return editable_; }
    void setEditable(bool on);

    // The text with CR LF line ends.
    std::string editBuffer() const;
    virtual bool setData(const Value& text);
    bool setData();
    virtual Value getData();
    void clear();
    // Tab goes into the text unless ignoreTab.
    void defaultKey(int nKey) override;
    int copyMarked();
    int pasteMarked();

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    QPlainTextEdit* edit() const;

private:
    bool editable_ = true;
    std::string pending_;
};

}  // namespace zev::xbp

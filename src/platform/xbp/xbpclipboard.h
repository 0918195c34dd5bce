// The clipboard with text in cp850 (converted at the Qt edge).
#pragma once

#include <string>

#include "platform/rt/object.h"

namespace zev::xbp {

enum XbpClipboardFormat : int { XBPCLPBRD_TEXT = 1 };

class XbpClipboard : public Object {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // The object protocol: open, read/write, close. Reading without open answers NIL.
    bool open();
    bool close();
    bool isOpen() const { return open_; }
    // The clipboard's text, NIL when it holds none (or the clipboard is not open).
    Value getBuffer(int format = XBPCLPBRD_TEXT) const;
    bool setBuffer(const Value& text, int format = XBPCLPBRD_TEXT);
    bool clear();

    // Direct access for C++ callers.
    static std::string text();
    static void setText(const std::string& cp850Text);

private:
    bool open_ = false;
};

}  // namespace zev::xbp

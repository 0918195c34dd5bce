// XbpGet: cut, paste and delete of the marked text.
#include <algorithm>
#include <cstdlib>

#include "editctl/xbpget.h"
#include "platform/rt/tone.h"
#include "platform/xbp/xbpclipboard.h"

namespace zev::editctl {

using namespace zev::xbp;

namespace {

constexpr double kEmptyPasteTone = 1000;

// The clipboard's text through a clipboard object; NIL when it holds none.
Value clipboardText() {
    auto clip = std::make_shared<XbpClipboard>();
    clip->open();
    Value text = clip->getBuffer(XBPCLPBRD_TEXT);
    clip->close();
    return text;
}

}  // namespace

XbpGet& XbpGet::CutMarked() {
    copyMarked();
    return DeleteMarked();
}

XbpGet& XbpGet::DeleteMarked() {
    const auto [from, to] = queryMarked();
    const int n = std::abs(to - from);
    if (n == 0 || !engineHasFocus()) return *this;
    if (n == 1) {
        get_->del();
        return *this;
    }
    setEditPos(std::max(from, to));
    for (int i = 0; i < n; ++i) get_->backSpace();
    return *this;
}

XbpGet& XbpGet::PasteMarked() {
    const auto [from, to] = queryMarked();
    const Value text = clipboardText();
    if (!text.isChar() || text.str().empty()) {
        tone(kEmptyPasteTone);
        return *this;
    }
    if (!engineHasFocus()) return *this;
    DeleteMarked();
    setEditPos(std::min(from, to));
    const int marked = std::abs(to - from);
    const int len = static_cast<int>(text.str().size());
    const int n = marked <= 1 ? len : std::min(len, marked);
    for (int i = 0; i < n; ++i) get_->insert(text.str()[i]);
    if (insertMode() && std::max(from, to) + n > bufferLength()) setEditPos(bufferLength() + 1);
    return *this;
}

}  // namespace zev::editctl

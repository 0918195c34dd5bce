// XbpGet: key handling, which feeds the edit engine key by key and keeps the shown text,
// the value and the changed flag in step with the edit buffer, and the mouse handling that
// keeps the edit position in step with the caret.
#include <algorithm>
#include <cstdlib>

#include "editctl/xbpget.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"

namespace zev::editctl {

using namespace zev::xbp;

void XbpGet::keyboard(int nKey) {
    auto keep = self();
    const auto [from, to] = queryMarked();
    if (!engineHasFocus()) {
        controllerKeyboard(nKey);
        return;
    }
    KeyState k{from, to};
    if (!markingKey(nKey, k) && !movementKey(nKey, k)) {
        if (!editable()) k.handled = controllerKeyboard(nKey);
        else editingKey(nKey, k);
    }
    if (isDestroyed()) return;
    syncWithBuffer();
    if (k.caret) setCaretMarking();
    if (!k.handled) XbpSLE::keyboard(nKey);
}

// Rows that set the marked range themselves (no caret marking afterwards), and Ctrl+U.
bool XbpGet::markingKey(int nKey, KeyState& k) {
    const int limit = bufferLength() + 1;
    int from = k.from, to = k.to;
    switch (nKey) {
        case xbeK_SH_RIGHT:
        case xbeK_SH_LEFT: {
            const bool right = nKey == xbeK_SH_RIGHT;
            to = right ? std::min(to + 1, limit) : std::max(to - 1, 1);
            if (!insertMode() && from == to) {
                from += right ? -1 : 1;
                to = right ? std::min(to + 1, limit) : std::max(to - 1, 1);
            }
            setMarked(from, to);
            setEditPos(to < from ? to : to - 1);
            break;
        }
        case xbeK_SH_END:
            if (isNumeric()) get_->toDecPos();
            get_->end();
            to = limit;
            setEditPos(bufferLength());
            setMarked(from, to);
            break;
        case xbeK_SH_HOME:
            if (to - from == 1) from = to;
            home();
            to = editPos();
            setMarked(from, to);
            break;
        case xbeK_CTRL_U:
            Undo();
            return true;
        case xbeK_CTRL_INS:
            copyMarked();
            break;
        default:
            return false;
    }
    k.caret = false;
    return true;
}

// Cursor movement and the insert switch.
bool XbpGet::movementKey(int nKey, KeyState& k) {
    switch (nKey) {
        case xbeK_CTRL_LEFT:
            setMarked(editPos(), editPos());
            XbpSLE::keyboard(nKey);
            setEditPos(queryMarked().second);
            return true;
        case xbeK_CTRL_RIGHT:
            XbpSLE::keyboard(nKey);
            setEditPos(queryMarked().second);
            return true;
        case xbeK_LEFT:
            if (k.to > k.from) setEditPos(std::min(editPos(), k.from));
            get_->left();
            return true;
        case xbeK_RIGHT:
            if (k.from > k.to) setEditPos(std::max(editPos(), k.from - 1));
            get_->right();
            stepPastTypeOut();
            return true;
        case xbeK_HOME:
            home();
            return true;
        case xbeK_END: {
            if (isNumeric()) get_->toDecPos();
            // End stands after the text, also when the caret stands there already (after a
            // click right of the text): the engine's second End would go to the last blank
            // position, where typing is cut off at once.
            get_->end();
            const int afterText = get_->pos();
            get_->end();
            if (get_->pos() > afterText) setEditPos(afterText);
            setFirstChar(static_cast<int>(get_->buffer().size()));
            // In insert mode the caret goes after the last character; the engine's End may
            // already stand there (then a further step would leave a gap of one blank).
            if (insertMode() && !blankAtEditPos()) setEditPos(editPos() + 1);
            // So does it after a whole number, which fills its buffer to the end.
            else if (isNumeric() && !blankAtEditPos() && editPos() == bufferLength()) setEditPos(editPos() + 1);
            return true;
        }
        case xbeK_INS:
            setInsertMode(!insertMode());
            return true;
        default:
            return false;
    }
}

// Rows that change the buffer (an editable field only); the last row hands the key on.
bool XbpGet::editingKey(int nKey, KeyState& k) {
    switch (nKey) {
        case xbeK_SH_INS: PasteMarked(); return true;
        case xbeK_BS:
            // A marked range goes as a whole, as with Del; the block caret of overwrite mode
            // marks nothing to delete.
            if (atEndOfWholeNumber() && std::abs(k.to - k.from) <= 1) endOfWholeNumberKey(0);
            else if (std::abs(k.to - k.from) > (insertMode() ? 0 : 1)) DeleteMarked();
            else get_->backSpace();
            return true;
        case xbeK_DEL:
            if (insertMode() && k.from == k.to) setMarked(k.from, k.from + 1);
            DeleteMarked();
            return true;
        case xbeK_SH_DEL: CutMarked(); return true;
        case xbeK_CTRL_T: get_->delWordRight(); return true;
        case xbeK_CTRL_Y: get_->delEnd(); return true;
        case xbeK_CTRL_BS: get_->delWordLeft(); return true;
        default: break;
    }
    if (nKey >= 32 && nKey <= 255) {
        typeChar(static_cast<unsigned char>(nKey), k);
        return true;
    }
    k.handled = controllerKeyboard(nKey);
    return false;
}

void XbpGet::typeChar(unsigned char c, const KeyState& k) {
    if (c >= '0' && c <= '9' && atEndOfWholeNumber() && std::abs(k.to - k.from) <= 1) {
        endOfWholeNumberKey(static_cast<char>(c));
        return;
    }
    if (isNumeric() && (c == '.' || c == ',')) {
        // The engine takes a typed point as the jump to the decimals (as a first key it
        // starts the number at 0).
        get_->insert(static_cast<char>(c));
        return;
    }
    const int marked = std::abs(k.to - k.from);
    if (insertMode()) {
        if (marked > 0) DeleteMarked();
        get_->insert(static_cast<char>(c));
    } else if (marked > 1) {
        DeleteMarked();
        get_->insert(static_cast<char>(c));
    } else {
        get_->overStrike(static_cast<char>(c));
    }
    stepPastTypeOut();
}

bool XbpGet::atEndOfWholeNumber() const {
    if (!engineHasFocus() || !isNumeric()) return false;
    const std::string& b = get_->buffer();
    const int size = static_cast<int>(b.size());
    return size > 0 && editPos() > size && get_->decPos() > size &&
           b.find_first_not_of(" -0123456789") == std::string::npos;
}

// c 0: BackSpace; else the digit typed. A full number takes no further digit.
void XbpGet::endOfWholeNumberKey(char c) {
    std::string b = get_->buffer();
    if (c == 0) {
        b = " " + b.substr(0, b.size() - 1);
    } else {
        if (b.front() != ' ') return;
        b = b.substr(1) + c;
    }
    get_->setBuffer(b);
    get_->setPos(static_cast<int>(b.size()) + 1);
    get_->setChanged(true);
}

bool XbpGet::blankAtEditPos() const {
    const std::string& b = get_->buffer();
    const int p = editPos();
    return p < 1 || p > static_cast<int>(b.size()) || b[p - 1] == ' ';
}

void XbpGet::stepPastTypeOut() {
    if (get_->typeOut() && engineType() != 'L') setEditPos(editPos() + 1);
}

// ---- mouse -----------------------------------------------------------------------------------

void XbpGet::lbUp(const Value& mp1, const Value& mp2) {
    if (engineType() == 'L') {
        XbpSLE::lbUp(mp1, mp2);
        home();
        return;
    }
    if (followClickedCaret()) setCaretMarking();
    XbpSLE::lbUp(mp1, mp2);
}

void XbpGet::rbDown(const Value& mp1, const Value& mp2) {
    if (!hasInputFocus()) {
        SetAppFocus(selfPart());
        return;
    }
    XbpSLE::rbDown(mp1, mp2);
}

}  // namespace zev::editctl

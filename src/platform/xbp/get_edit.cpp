// Get: cursor and editing messages. Every message first forgets the previous typeOut and
// rejected state; every cursor move and every delete disarms the clear flag.
#include <algorithm>

#include "platform/xbp/get.h"

namespace zev::xbp {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Get& Get::home() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    const int first = firstEditable();
    if (first < 0) typeOut_ = true;
    else pos_ = first;
    return *this;
}

// To the position after the last non-blank character; when already there (a second End)
// or the buffer is full, to the last editable position.
Get& Get::end() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    const int last = lastEditable();
    if (last < 0) {
        typeOut_ = true;
        return *this;
    }
    const std::size_t nb = buffer_.find_last_not_of(' ');
    int target = std::min(nb == std::string::npos ? 0 : static_cast<int>(nb) + 1, last);
    if (!editableAt(target)) {
        const int next = mask_.nextEditable(buffer_, target);
        target = next < 0 ? last : next;
    }
    pos_ = pos_ == target ? last : target;
    return *this;
}

Get& Get::left() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    const int k = mask_.prevEditable(buffer_, pos_);
    if (k < 0) typeOut_ = true;
    else pos_ = k;
    return *this;
}

Get& Get::right() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    const int k = mask_.nextEditable(buffer_, pos_);
    if (k < 0) typeOut_ = true;
    else pos_ = k;
    return *this;
}

Get& Get::wordLeft() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    int i = pos_ - 1;
    while (i >= 0 && buffer_[i] == ' ') --i;
    while (i >= 0 && buffer_[i] != ' ') --i;
    int target = editableAt(i + 1) ? i + 1 : mask_.nextEditable(buffer_, i + 1);
    if (target < 0 || target >= pos_) typeOut_ = true;
    else pos_ = target;
    return *this;
}

Get& Get::wordRight() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    const int size = static_cast<int>(buffer_.size());
    int i = pos_;
    while (i < size && buffer_[i] != ' ') ++i;
    while (i < size && buffer_[i] == ' ') ++i;
    const int target = editableAt(i) ? i : mask_.nextEditable(buffer_, i);
    if (i >= size || target < 0) typeOut_ = true;
    else pos_ = target;
    return *this;
}

// Re-formats a number from the buffer's current value and puts the cursor on the first
// decimal; a number without decimals keeps its cursor on the last digit. A cursor move: it
// keeps the number and disarms the clear (End must not empty an amount).
Get& Get::toDecPos() {
    if (!hasFocus_ || mask_.type() != 'N') return *this;
    startMessage();
    clear_ = false;
    const Value v = unTransform();
    std::string formatted = mask_.format(v);
    if (minus_ && v.n() == 0) {
        const std::size_t digit = formatted.find_first_of("0123456789");
        if (digit != std::string::npos && digit > 0 && formatted[digit - 1] == ' ') formatted[digit - 1] = '-';
    }
    if (formatted != buffer_) changed_ = true;
    buffer_ = std::move(formatted);
    refreshMinus();
    const int next = mask_.nextEditable(buffer_, mask_.decimalIndex(buffer_));
    const int last = lastEditable();
    pos_ = next >= 0 ? next : (last < 0 ? 0 : last);
    return *this;
}

void Get::deleteAt(int i) {
    const int end = mask_.runEnd(buffer_, i);
    for (int k = i; k < end; ++k) buffer_[k] = buffer_[k + 1];
    buffer_[end] = ' ';
    changed_ = true;
    refreshMinus();
}

Get& Get::backSpace() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    const int k = mask_.prevEditable(buffer_, pos_);
    if (k < 0) {
        typeOut_ = true;
        return *this;
    }
    pos_ = k;
    deleteAt(k);
    return *this;
}

Get& Get::del() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    if (editableAt(pos_)) deleteAt(pos_);
    return *this;
}

Get& Get::delWordLeft() {
    if (!hasFocus_) return *this;
    const int from = pos_;
    wordLeft();
    if (typeOut_) return *this;
    int count = 0;
    for (int k = pos_; k < from; ++k) count += editableAt(k) ? 1 : 0;
    for (int n = 0; n < count; ++n) deleteAt(pos_);
    return *this;
}

// The word right of the cursor and the blanks that follow it.
Get& Get::delWordRight() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    if (!editableAt(pos_)) {
        typeOut_ = true;
        return *this;
    }
    const int end = mask_.runEnd(buffer_, pos_);
    int i = pos_;
    while (i <= end && buffer_[i] != ' ') ++i;
    while (i <= end && buffer_[i] == ' ') ++i;
    for (int n = pos_; n < i; ++n) deleteAt(pos_);
    return *this;
}

Get& Get::delEnd() {
    if (!hasFocus_) return *this;
    startMessage();
    clear_ = false;
    for (int k = pos_; k < static_cast<int>(buffer_.size()); ++k)
        if (editableAt(k) && buffer_[k] != ' ') {
            buffer_[k] = ' ';
            changed_ = true;
        }
    refreshMinus();
    return *this;
}

Get& Get::insert(char c) {
    typeChar(c, true);
    return *this;
}

Get& Get::overStrike(char c) {
    typeChar(c, false);
    return *this;
}

void Get::clearBuffer() {
    buffer_ = mask_.blank(buffer_);
    minus_ = false;
    clear_ = false;
    changed_ = true;
}

// The armed clear empties the buffer before the first accepted character; a number also
// starts again at its first editable position.
bool Get::takeFirstKey(unsigned char c) {
    const int first = firstEditable();
    if (first < 0 || (mask_.type() != 'N' && pos_ != first)) return true;
    if (!mask_.accepts(first, c)) return false;
    clearBuffer();
    pos_ = first;
    return true;
}

// A minus is taken only before the first digit of a number.
bool Get::minusAllowed(int i) const {
    for (int k = 0; k < i; ++k)
        if (editableAt(k) && isDigit(buffer_[k])) return false;
    return true;
}

void Get::refreshMinus() {
    if (!minus_) return;
    bool found = false;
    for (int k = 0; k < static_cast<int>(buffer_.size()); ++k)
        found = found || (editableAt(k) && buffer_[k] == '-');
    minus_ = found;
}

bool Get::typeChar(char ch, bool insertMode) {
    if (!hasFocus_) return false;
    startMessage();
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool number = mask_.type() == 'N';
    if (number && (c == '.' || c == ',')) {
        // A typed point is a first key too: with the clear armed it starts at 0.
        if (clear_) clearBuffer();
        toDecPos();
        return false;
    }
    if (clear_ && !takeFirstKey(c)) {
        rejected_ = true;
        return false;
    }
    if (!editableAt(pos_)) {
        typeOut_ = true;
        return false;
    }
    if (!mask_.accepts(pos_, c) || (number && c == '-' && !minusAllowed(pos_))) {
        rejected_ = true;
        return false;
    }
    if (insertMode) {
        for (int k = mask_.runEnd(buffer_, pos_); k > pos_; --k) buffer_[k] = buffer_[k - 1];
    }
    buffer_[pos_] = mask_.storeChar(pos_, c);
    if (number && c == '-') minus_ = true;
    changed_ = true;
    clear_ = false;
    const int next = mask_.nextEditable(buffer_, pos_);
    if (next < 0) typeOut_ = true;
    else pos_ = next;
    return true;
}

}  // namespace zev::xbp

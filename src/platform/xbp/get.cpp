// Get: state, focus life cycle and conversion between value and buffer.
#include "platform/xbp/get.h"

#include <algorithm>

#include "platform/rt/block.h"

namespace zev::xbp {

namespace {

char typeLetter(const Value& v) {
    const char t = v.valType();
    return (t == 'C' || t == 'N' || t == 'D' || t == 'L') ? t : 'U';
}

}  // namespace

std::shared_ptr<Get> Get::make(Value block, std::string name, Value picture) {
    auto g = std::make_shared<Get>();
    g->init(0, 0, std::move(block), Value(std::move(name)), std::move(picture), {}, {}, {});
    return g;
}

Get& Get::init(int r, int c, Value block, Value nm, Value pic, Value color, Value valid,
               Value when) {
    row = r;
    col = c;
    block_ = std::move(block);
    name = std::move(nm);
    picture_ = std::move(pic);
    colorSpec = std::move(color);
    postBlock = std::move(valid);
    preBlock = std::move(when);
    return *this;
}

void Get::setBuffer(std::string b) {
    if (hasFocus_ && !buffer_.empty()) b.resize(buffer_.size(), ' ');
    buffer_ = std::move(b);
    if (hasFocus_ && pos_ > static_cast<int>(buffer_.size())) pos_ = static_cast<int>(buffer_.size());
}

void Get::setPos(int p) {
    if (!hasFocus_) return;
    const int size = static_cast<int>(buffer_.size());
    int i = p - 1 < 0 ? 0 : p - 1;
    if (i >= size) {
        pos_ = size;
        return;
    }
    int k = editableAt(i) ? i : mask_.nextEditable(buffer_, i);
    if (k < 0) k = mask_.prevEditable(buffer_, i);
    pos_ = k < 0 ? 0 : k;
}

int Get::clickPos(int p) const {
    const int first = firstEditable();
    if (!hasFocus_ || first < 0) return pos();
    const int size = static_cast<int>(buffer_.size());
    int lastTyped = -1;
    for (int k = 0; k < size; ++k)
        if (buffer_[k] != ' ' && editableAt(k)) lastTyped = k;
    int limit = lastTyped < 0 ? first : mask_.nextEditable(buffer_, lastTyped);
    if (limit < 0) limit = lastEditable();
    const int i = std::clamp(p - 1, 0, size - 1);
    int k = editableAt(i) ? i : mask_.nextEditable(buffer_, i);
    if (k < 0) k = mask_.prevEditable(buffer_, i);
    return std::min(k, limit) + 1;
}

char Get::type() {
    if (hasFocus_) return mask_.type();
    return typeLetter(varGet());
}

int Get::decPos() const {
    if (!hasFocus_ || mask_.type() != 'N') return 0;
    return mask_.decimalIndex(buffer_) + 1;
}

bool Get::badDate() const { return hasFocus_ && mask_.type() == 'D' && mask_.badDate(buffer_); }

Value Get::varGet() {
    if (!block_.isBlock()) return {};
    return evalBlock(block_);
}

Value Get::varPut(const Value& v) {
    if (block_.isBlock()) evalBlock(block_, {v});
    return v;
}

Value Get::unTransform() const {
    if (!hasFocus_) return {};
    return mask_.unTransform(buffer_, original_);
}

void Get::buildBuffer(const Value& v) {
    mask_ = GetMask(picture_, typeLetter(v), v);
    buffer_ = mask_.format(v);
}

void Get::armClear() { clear_ = mask_.picture().fK || mask_.type() == 'N'; }

void Get::startMessage() {
    typeOut_ = false;
    rejected_ = false;
}

Get& Get::setFocus() {
    if (hasFocus_) return *this;
    original_ = varGet();
    hasFocus_ = true;
    changed_ = false;
    restart(original_);
    return display();
}

Get& Get::reset() {
    if (!hasFocus_) return *this;
    restart(varGet());
    return display();
}

void Get::restart(const Value& v) {
    buildBuffer(v);
    const int first = firstEditable();
    pos_ = first < 0 ? 0 : first;
    armClear();
    minus_ = false;
    rejected_ = false;
    typeOut_ = first < 0;
}

Get& Get::updateBuffer() {
    if (!hasFocus_) return *this;
    const int keep = pos_ + 1;
    buildBuffer(varGet());
    setPos(keep);
    return display();
}

Get& Get::killFocus() {
    hasFocus_ = false;
    buffer_.clear();
    original_ = Value();
    pos_ = 0;
    clear_ = false;
    typeOut_ = false;
    minus_ = false;
    return display();
}

Get& Get::undo() {
    if (!hasFocus_) return *this;
    varPut(original_);
    reset();
    changed_ = false;
    return *this;
}

Get& Get::assign() {
    if (hasFocus_) varPut(unTransform());
    return *this;
}

}  // namespace zev::xbp

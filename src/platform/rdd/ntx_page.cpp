#include "platform/rdd/ntx_page.h"

namespace zev::rdd {

void NtxPage::init() {
    b_.fill(0);
    uint16_t start = static_cast<uint16_t>(2 * (maxItems_ + 2));
    for (int i = 0; i <= maxItems_; ++i) setOffset(i, static_cast<uint16_t>(start + i * itemSize_));
}

bool NtxPage::valid() const {
    int n = count();
    if (n > maxItems_) return false;
    uint32_t start = 2u * (maxItems_ + 2u);
    for (int i = 0; i <= maxItems_; ++i) {
        uint32_t o = offsetOf(i);
        if (o < start || o + itemSize_ > kNtxPage) return false;
    }
    // A leaf has no child pointers, a branch page one for every entry and one after them:
    // a zero pointer in a branch page would hide a subtree.
    const bool leaf = child(0) == 0;
    for (int i = 1; i <= n; ++i)
        if ((child(i) == 0) != leaf) return false;
    return true;
}

void NtxPage::insertAt(int i, uint32_t child, uint32_t recno, const char* key) {
    int n = count();
    uint16_t freeSlot = offsetOf(n + 1);
    std::memmove(b_.data() + 2 + 2 * (i + 1), b_.data() + 2 + 2 * i, 2 * (n + 1 - i));
    setOffset(i, freeSlot);
    setChild(i, child);
    setEntry(i, recno, key);
    setCount(n + 1);
}

void NtxPage::removeAt(int i) {
    int n = count();
    uint16_t slot = offsetOf(i);
    std::memmove(b_.data() + 2 + 2 * i, b_.data() + 2 + 2 * (i + 1), 2 * (n - i));
    setOffset(n, slot);
    setCount(n - 1);
}

std::vector<NtxItem> NtxPage::items() const {
    int n = count();
    std::vector<NtxItem> v;
    v.reserve(n + 1);
    for (int i = 0; i < n; ++i) v.push_back({child(i), recno(i), std::string(keyView(i))});
    v.push_back({child(n), 0, {}});
    return v;
}

void NtxPage::assign(const std::vector<NtxItem>& e, size_t first, size_t last, uint32_t rightChild) {
    init();
    int n = static_cast<int>(last - first);
    for (int i = 0; i < n; ++i) {
        setChild(i, e[first + i].child);
        setEntry(i, e[first + i].recno, e[first + i].key.data());
    }
    setChild(n, rightChild);
    setCount(n);
}

}  // namespace zev::rdd

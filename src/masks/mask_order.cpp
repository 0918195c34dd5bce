#include "masks/mask_order.h"

#include <algorithm>

#include "masks/mask_row.h"

namespace zev::masks {

namespace {

std::vector<int> ordered(std::vector<RowRef> rows, const std::function<bool(double)>& keep) {
    std::erase_if(rows, [&](const RowRef& r) { return !keep(r.fieldPos); });
    std::stable_sort(rows.begin(), rows.end(), [](const RowRef& a, const RowRef& b) {
        return a.fieldPos < b.fieldPos || (a.fieldPos == b.fieldPos && a.recNo < b.recNo);
    });
    std::vector<int> out;
    out.reserve(rows.size());
    for (const RowRef& r : rows) out.push_back(r.recNo);
    return out;
}

}  // namespace

std::vector<int> buildOrder(std::vector<RowRef> rows, double nAnf, double nEnd) {
    return ordered(std::move(rows), [=](double p) { return inRange(p, nAnf, nEnd); });
}

std::vector<int> buildOrderInclusive(std::vector<RowRef> rows, double nStart, double nEnd) {
    return ordered(std::move(rows), [=](double p) { return p >= nStart && p <= nEnd; });
}

}  // namespace zev::masks

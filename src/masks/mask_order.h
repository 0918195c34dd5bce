// The order in which a form's rows are built. The rows are ordered in memory, each build on
// its own: no index file is written, so workstations that build screens at the same time
// never share one.
#pragma once

#include <functional>
#include <vector>

namespace zev::masks {

struct RowRef {
    double fieldPos = 0;
    int recNo = 0;
};

// The record numbers of the rows with nAnf < FIELD_POS <= nEnd, in ascending FIELD_POS;
// rows with equal positions keep their record order.
std::vector<int> buildOrder(std::vector<RowRef> rows, double nAnf, double nEnd);
// The same with both bounds included (the mask window's nStart..nEnd).
std::vector<int> buildOrderInclusive(std::vector<RowRef> rows, double nStart, double nEnd);

}  // namespace zev::masks

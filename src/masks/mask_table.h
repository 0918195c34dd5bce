// A mask table opened for one build: in a new work area under its alias, its notifications
// suspended, closed again when the build ends (also when a row fails). The rows are ordered
// in memory (mask_order.h), so no index file is written.
#pragma once

#include <string>
#include <vector>

#include "masks/mask_order.h"

namespace zev::masks {

class MaskTable {
public:
    // Opens `file` shared or exclusive as the global setting says; a refused open is a
    // run-time error naming the table.
    MaskTable(const std::string& file, const std::string& alias);
    ~MaskTable();
    MaskTable(const MaskTable&) = delete;
    MaskTable& operator=(const MaskTable&) = delete;

    int area() const { return area_; }
    // FIELD_POS and record number of every visible row, in record order.
    std::vector<RowRef> rows();
    // Makes the mask table the current work area, standing on that row.
    void goTo(int recNo);

private:
    int area_ = 0;
};

// A field name of a row: a text beginning with "&" is an expression (evaluated as the work
// areas stand) whose value names the field; any other text is the name itself.
std::string resolveFieldName(const std::string& trimmedName);

}  // namespace zev::masks

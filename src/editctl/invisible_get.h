// The edit engine of an entry field: the toolkit's edit-buffer class with its screen output
// switched off. It has no screen position and never draws; only XbpGet makes instances.
#pragma once

#include <memory>

#include "platform/xbp/get.h"

namespace zev::editctl {

class InvisibleGet : public xbp::Get {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Keeps the variable block, the name, the picture and the valid and when blocks; row,
    // column and colour are not passed on.
    InvisibleGet& init(const Value& nRow, const Value& nCol, const Value& bVarBlock,
                       const Value& cVarName, const Value& cPicture, const Value& cColor,
                       const Value& bValid, const Value& bWhen);
    // Draws nothing.
    InvisibleGet& display() override { return *this; }
};

using InvisibleGetPtr = std::shared_ptr<InvisibleGet>;

}  // namespace zev::editctl

// MStatic: labels, group boxes and the areas that hold other controls of a mask.
#pragma once

#include "platform/xbp/xbpstatic.h"

namespace zev::masks {

class MStatic : public xbp::XbpStatic {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // nType: 1 text (also NIL), 2 group box, 5 area. A NIL aPP becomes {{2, 1}, {4, 0}}; a
    // group box appends {15, "8.Arial kursiv"} to the caller's own list.
    void Init(const Value& oParent, const Value& oOwner, const Value& aPos, const Value& aSize,
              const Value& aPP, const Value& lVisible, const Value& nType, const Value& cText);
    void CREATE(const Value& oParent = {}, const Value& oOwner = {}, const Value& aPos = {},
                const Value& aSize = {}, const Value& aPP = {}, const Value& lVisible = {});
};

using MStaticPtr = std::shared_ptr<MStatic>;

// new + CREATE of a static in one step.
MStaticPtr makeStatic(const Value& oParent, const Value& oOwner, const Value& aPos,
                      const Value& aSize, const Value& aPP, int nType, const std::string& cText);

}  // namespace zev::masks

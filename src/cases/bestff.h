// BestFF: the mask class of the case screens (the case form of the case window and the spouse
// form), both bound to work area 1. It remembers its data work area, starts its list of areas
// with its parent, registers with the data work area and, after every record move there,
// refreshes the browses of the mask so that a list of cases inside the mask follows the case.
#pragma once

#include "masks/dialogff.h"

namespace zev::cases {

class BestFF : public masks::DialogFF {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Builds and creates a mask in one go, the way every screen does (new, then CREATE).
    static std::shared_ptr<BestFF> build(const masks::MaskArgs& a);

    void INIT(const masks::MaskArgs& a) override;
    void CREATE(const masks::MaskArgs& a) override;
    void notify(int nEvent, const Value& mp1, const Value& mp2);

    int VArea = 0;
};

using BestFFPtr = std::shared_ptr<BestFF>;

void registerBestFF();

}  // namespace zev::cases

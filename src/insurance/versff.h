// VersFF: the mask class of the insurance screens (the entry form over the insurance work
// copy, the insurer list of the lookup) and of the series article pick. After every
// completed record move of its work area it refreshes the mask's browses; bound to the
// insurance work copy (area 12) it also recomputes the sum of the paid amounts and shows it
// in the screen's sum display.
#pragma once

#include "masks/dialogff.h"

namespace zev::insurance {

// The work area of the insurance work copy.
constexpr int kWorkCopyArea = 12;

class VersFF : public masks::DialogFF {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // new, then CREATE, as every screen does.
    static std::shared_ptr<VersFF> build(const masks::MaskArgs& a);

    void INIT(const masks::MaskArgs& a) override;
    void CREATE(const masks::MaskArgs& a) override;
    void notify(int nEvent, const Value& mp1, const Value& mp2);
    // What notify does after a completed move: the browses read their rows anew and, over
    // the work copy, the sum is recomputed and shown; the record pointer stays.
    void refreshView();

    int VArea = 0;
};

using VersFFPtr = std::shared_ptr<VersFF>;

// The sum of the paid amounts in the leading currency (field named by b_b_g) over every row
// of the work area; the record pointer is left where the walk ends.
double paidSum(int area);
// The sum as the display shows it, in the German format of the screen ("1.234,56"), the same
// before and after every recount.
std::string sumText(double sum);
// Shows a sum in the display.
void showSum(const Value& oSle1, double sum);

void registerVersFF();

}  // namespace zev::insurance

// The order control screen and its mask class KontFF.
#pragma once

#include <string>

#include "platform/rt/value.h"
#include "registers/register_ff.h"

namespace zev::invoicing {

// A register-screen form over the case table (work area 1) that shows no images and, after
// every completed move of the case record, puts the new order's account into its second memo.
class KontFF : public registers::RegisterFF {
public:
    KontFF();
    const ClassDesc& classDesc() const override;
    void INIT(const masks::MaskArgs& a) override;
    void CREATE(const masks::MaskArgs& a) override;
    void notify(int nEvent, const Value& mp1, const Value& mp2);
};

// cAuf: the order number right-aligned in 6 characters; oDlg1 the caller's drawing area.
bool AuftrKontrolle(const std::string& cAuf, const Value& oDlg1);
// The class function KontFF() for run-time expressions.
void registerKontFF();

}  // namespace zev::invoicing

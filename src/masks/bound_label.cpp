#include "masks/bound_label.h"

#include "masks/mstatic.h"
#include "start/focus_hilite.h"

namespace zev::masks {

void makeFieldLabel(const Value& oParent, const Value& cText, const Value& aPosT,
                    const Value& aSizeT, const Value& aPPTxt) {
    if (cText.empty()) return;
    makeStatic(oParent, Value(), aPosT, aSizeT, aPPTxt, xbp::XBPSTATIC_TYPE_TEXT, cText.str());
}

void setHiliteSlots(Object& o) {
    auto& part = static_cast<xbp::XbpPart&>(o);
    part.setSlot(xbp::Slot::SetInputFocus, start::hiliteBlock());
    part.setSlot(xbp::Slot::KillInputFocus, start::deHiliteBlock());
}

}  // namespace zev::masks

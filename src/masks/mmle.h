// MMle: a multi-line field of a mask bound to a field of a work area, with its label.
#pragma once

#include "platform/xbp/xbpsle.h"

namespace zev::masks {

class MMle : public xbp::XbpMLE {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // y: field position in work area nA; nFa is not used; lT the tab stop.
    void INIT(const Value& oDlg1, const Value& oDlg2, const Value& aPos, const Value& aSize,
              const Value& aPP, const Value& lVisible, const Value& y, const Value& nFa,
              const Value& lT, const Value& cTEXT, const Value& aPosT, const Value& aSizeT,
              const Value& aPPTxt, const Value& nA);
    // Creates the field in oDlg1 (no owner) and loads it.
    void CREATE(const Value& oDlg1 = {}, const Value& oDlg2 = {}, const Value& aPos = {},
                const Value& aSize = {}, const Value& aPP = {});

    // Leaving the field stores changed text at once, as an entry field does.
    void killInputFocus(const Value& mp1, const Value& mp2) override;

private:
    int area_ = 0;  // the work area of the bound field
};

using MMlePtr = std::shared_ptr<MMle>;

}  // namespace zev::masks

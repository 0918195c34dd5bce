// MGetX: the entry field of a mask, bound to a field of a work area (or to an element of an
// array), with its label; its picture follows the field's type and length.
#pragma once

#include "editctl/xbpget.h"

namespace zev::masks {

class MGetX : public editctl::XbpGet {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // y: field position in work area nA; y = 0 binds element nA of the array aPPTxt. nFa the
    // row's field length, lT the tab stop, cPicture the row's picture, cTEXT the label.
    void INIT(const Value& oDlg1, const Value& oDlg2, const Value& aPos, const Value& aSize,
              const Value& aPP, const Value& lVisible, const Value& y, const Value& nFa,
              const Value& lT, const Value& cPicture, const Value& cTEXT, const Value& aPosT,
              const Value& aSizeT, const Value& aPPTxt, const Value& nA);
    // Creates the field and shows the bound value at once.
    void CREATE(const Value& oParent = {}, const Value& oOwner = {}, const Value& aPos = {},
                const Value& aSize = {}, const Value& aPP = {}, const Value& lVisible = {});
};

using MGetXPtr = std::shared_ptr<MGetX>;

}  // namespace zev::masks

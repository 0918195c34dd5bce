// MBrowse: a browse over a work area with read-only (XbpColumn) and editable (XbpGetColumn)
// columns bound to fields of that area.
#pragma once

#include "platform/xbp/xbpbrowse.h"

namespace zev::masks {

class MBrowse : public xbp::XbpBrowse {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Navigation blocks bound to work area nA (selected only while a block runs); the
    // cursor marks whole rows.
    void INIT(const Value& oBrowseArea, const Value& oOwner, const Value& aPos, const Value& aSize,
              const Value& aPP, const Value& lVisible, const Value& nA);
    void CREATE(const Value& oParent = {}, const Value& oOwner = {}, const Value& aPos = {},
                const Value& aSize = {}, const Value& aPP = {}, const Value& lVisible = {});

    // One column over field y of nA added to the browse oParent; answers oParent.
    // addGetColumns adds an editable column and makes this browse move cell by cell.
    Value addColumns(const Value& oParent, const Value& oOwner, const Value& y,
                     const Value& nBreite, const Value& cTitel, const Value& nA);
    Value addGetColumns(const Value& oParent, const Value& oOwner, const Value& y,
                        const Value& nBreite, const Value& cTitel, const Value& nA);

    // After a record move (code 9) the browse stabilises; every other code is ignored.
    void notify(int nEvent, const Value& mp1, const Value& mp2);
};

using MBrowsePtr = std::shared_ptr<MBrowse>;

// The twelve presentation pairs of a mask column (heading, width and fixed settings).
Value columnPresParams(const std::string& title, const Value& width);

}  // namespace zev::masks

// MPButton: the push button of a mask row. Around its ButtonProgram it writes the fields of
// its dialog back into the current record and re-reads them afterwards; a caption beginning
// with "OK" writes the fields and closes the screen instead.
#pragma once

#include "platform/xbp/xbpbuttons.h"

namespace zev::masks {

class MPButton : public xbp::XbpPushButton {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // oDlg1 the parent; oDlg2 the data-bound dialog written and re-read around the program
    // (none: the program runs alone); aData1 is passed on to the program runner.
    void INIT(const Value& oDlg1, const Value& oDlg2, const Value& aPos, const Value& aSize,
              const Value& aPP, const Value& lVisible, const Value& cButtProg,
              const Value& cCaption, const Value& aData1, const Value& nFon, const Value& nA);
    // Creates the button in oDlg1, no owner.
    void CREATE(const Value& oDlg1 = {}, const Value& oDlg2 = {}, const Value& aPos = {},
                const Value& aSize = {}, const Value& aPP = {}, const Value& lVisible = {});
};

using MPButtonPtr = std::shared_ptr<MPButton>;

}  // namespace zev::masks

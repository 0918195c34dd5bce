// MWin: a data-bound window that builds group boxes, push buttons, memo and entry fields from
// a range of rows of the case mask s_best (fields bound to the case table in work area 1),
// without the screen builder. With an empty file argument it holds a single OK button that
// writes the caller's controls into the current record. Reached only by name from button
// programs and other run-time expressions.
#pragma once

#include "masks/ovdialog.h"

namespace zev::masks {

class MWin : public OVDialog {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Builds the controls at once (the window itself is made here, hidden, so that they have
    // a place; it appears at CREATE). aEditControls receives the built memo and entry fields.
    void INIT(const Value& oDlg1, const Value& oDlg2, const Value& aPos, const Value& ASize,
              const Value& aPP, const Value& lVisible, const Value& cDatei, const Value& nStart,
              const Value& nEnd, const Value& cTitle, const Value& aEditControls);
    // Binds the window to the current work area and shows it.
    void CREATE(const Value& oDlg1 = {}, const Value& oDlg2 = {}, const Value& aPos = {},
                const Value& ASize = {}, const Value& aPP = {}, const Value& lVisible = {});

private:
    void buildRows(double nStart, double nEnd, const Value& aPP, const Value& aEditControls);
    void buildOkButton(const Value& ASize, const Value& aEditControls);
};

using MWinPtr = std::shared_ptr<MWin>;

void registerMWin();

}  // namespace zev::masks

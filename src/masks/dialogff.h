// DialogFF: builds a screen mask from a range of rows of a mask table. Each row creates the
// control it describes on the screen's drawing area, bound to the data work area and placed
// by its design coordinates scaled to the desktop; the created controls are collected in
// exported lists that the screen's code and its dialog work with. The mask classes of the
// screen families derive from it and add their notification routine.
#pragma once

#include <string>

#include "platform/rt/object.h"

namespace zev::masks {

// The arguments of INIT and CREATE.
struct MaskArgs {
    Value oParent, oOwner, aPos, ASize, aPP, lVisible;
    double nBz = 0;
    std::string cFF;
    double nAnf = 0, nEnd = 0;
    int nA = 0;

    static MaskArgs from(const Args& a);
};

class DialogFF : public Object {
public:
    DialogFF();
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Empties every list and counter; keeps none of its arguments.
    virtual void INIT(const MaskArgs& a);
    // Builds the mask and registers it as database client of the work area current at the
    // call (when the mask class has a notification routine).
    virtual void CREATE(const MaskArgs& a);
    // Empties every list; the controls end with the dialog's window.
    void destroy(const Value& nA = {});
    void addEditControl(const Value& oXbp);
    void addAppendControl(const Value& oXbp);
    void addKeyControl(const Value& oXbp);

    // Exported lists, in creation order.
    Value editControls;
    Value BEArea;  // element 1: the parent given by the mask class, then one per area row
    int BENr = 0;
    Value BrowseFeld;
    int BFNr = 0;
    Value GruppenBox;
    int GBNr = 0;
    Value TextZeile;
    int TZNr = 0;
    Value DruckKnopf;
    int DKNr = 0;
    Value MultiZeile;
    int MZNr = 0;
    Value SingleZeile;
    int SZNr = 0;
    Value Fancy;  // folder prefix of the images of area rows; "0" switches images off

    const Value& appendControls() const { return appendControls_; }
    const Value& keyControls() const { return keyControls_; }
    const Value& keyboardBlock() const { return keyboardBlock_; }

    // For the mask classes' descriptors.
    static void describeDialogFF(ClassDesc& c);

private:
    void clearLists();

    Value appendMode_;
    Value appendControls_;
    Value keyControls_;
    Value keyboardBlock_;
};

using DialogFFPtr = std::shared_ptr<DialogFF>;

void registerDialogFF();

}  // namespace zev::masks

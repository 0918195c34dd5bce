// The build of one mask: walks the rows of the range in FIELD_POS order and makes, for each,
// the control its row code describes (DialogFF:CREATE).
#pragma once

#include "masks/dialogff.h"
#include "masks/mask_geometry.h"
#include "masks/mask_row.h"
#include "platform/xbp/xbppart.h"

namespace zev::masks {

class MaskBuilder {
public:
    MaskBuilder(DialogFF& mask, const MaskArgs& args);
    // Opens the mask table, builds the rows of the range and closes it again.
    void run();

private:
    void build(const MaskRow& r);
    bool rowFieldExists(const MaskRow& r) const;
    void area(const MaskRow& r);
    void styleParent(const MaskRow& r);
    void putParentBitmap();
    void areaImage(const xbp::XbpPtr& area, const MaskRow& r);
    void browse(const MaskRow& r);
    void column(const MaskRow& r);
    void groupBox(const MaskRow& r);
    void text(const MaskRow& r);
    void button(const MaskRow& r);
    void memo(const MaskRow& r);
    void get(const MaskRow& r);
    void leaveMacro(const MaskRow& r);
    void editSwitch(const MaskRow& r);

    // The newest area (the parent until the first area row).
    Value currentArea() const;
    void baseFromCurrentArea();
    // The control among the parent's descendants named by a field's position.
    xbp::XbpPtr targetOf(const std::string& fieldName, const MaskRow& r) const;
    int fieldPos(const std::string& name) const;
    Value pos(double x, double y) const;
    Value size(double w, double h) const;

    DialogFF& m_;
    const MaskArgs& a_;
    MaskGeometry g_;
    Value fieldPP_;
    Value labelPP_;
    int parentBitmap_ = 0;  // background picture of the parent (0: none), put on once the rows are built
};

}  // namespace zev::masks

// The generic forms over a table: AppBrowse, a browse of a work area docked in a parent
// (size in percent, font, columns declared with fieldDef) that follows the record moves
// made by code; and AppEdit, an edit form of all fields of the current record.
#pragma once

#include <string>
#include <vector>

#include "platform/xbp/xbpbrowse.h"

namespace zev::xbp {

// Presentation-parameter code of a fieldDef heading.
enum : int { XBP_PP_FIELDDEF_HEADING = 50 };

class AppBrowse : public XbpBrowse {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Over the current work area; `align` "TOP", "BOTTOM", "LEFT", "RIGHT" or "CENTER";
    // the size in percent of the parent's size.
    void setup(const XbpPtr& parent, const std::string& align, int widthPercent, int heightPercent,
               const Value& presParam);
    // A column: field name, read block (NIL: the field), flag, width in characters (0: the
    // field's), presentation parameters {{2, colour}, {50, heading}}.
    void fieldDef(const std::string& field, const Value& readBlock, bool flag, int width, const Value& presParam);
    // Creates (once), adds the columns (all fields when none were declared) and shows it.
    void display();
    int workArea() const { return area_; }
    // Database notification: a move made by code is followed.
    void notify(int nEvent, int code);
    void destroy() override;

private:
    struct FieldDef {
        std::string field;
        Value block;
        bool flag = false;
        int width = 0;
        Value pp;
    };
    void installBlocks();
    int skipRecords(int n);
    void addDefColumn(const FieldDef& d);

    int area_ = 0;
    std::string align_ = "TOP";
    int widthPct_ = 100, heightPct_ = 100;
    std::vector<FieldDef> defs_;
    bool moving_ = false;
    bool shown_ = false;
};

// AppEdit: label and entry field per field of the current record of the current work
// area, in a scrollable form filling its parent. display() runs a modal loop: "Speichern",
// F10 or closing the window write the changes into the record (under a record lock when the
// table is shared); Esc or "Abbrechen" leave it unchanged. Answers whether it wrote.
class AppEdit : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    bool display();
    QWidget* clientWidget() const override;

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;

private:
    bool writeRecord();
    int area_ = 0;
    std::vector<XbpPtr> fields_;
    XbpPtr save_, cancel_;
};

// Registers AppBrowseNew(oParent, cAlign, aSizePercent, aPP) and the class AppEdit.
void registerAppForms();

}  // namespace zev::xbp

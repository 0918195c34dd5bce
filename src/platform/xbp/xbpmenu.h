// XbpMenu as a pop-up menu: items {caption, block, style, attribute}; style 4 is a
// separator. Choosing an item posts an item-selected event (mp1 = item number) to the menu;
// its handling runs the item's block or else the itemSelected slot.
#pragma once

#include <string>
#include <vector>

#include "platform/xbp/xbppart.h"

class QMenu;

namespace zev::xbp {

enum XbpMenuStyle : int { XBPMENUBAR_MIS_SEPARATOR = 4 };

class XbpMenu : public XbpPart {
public:
    XbpMenu();
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    Value title;

    // Appends an item; answers its number.
    int addItem(const Value& caption, const Value& block = {}, int style = 0, int attribute = 0);
    int numItems() const { return static_cast<int>(items_.size()); }
    bool enableItem(int n);
    bool disableItem(int n);
    bool isItemEnabled(int n) const;
    // Opens the menu at a point of `part` (part coordinates), or at the mouse when no part.
    bool popUp(const XbpPtr& part, XbpPoint pos);
    bool isOpen() const;
    // Chooses item n as the user's click does (the menu closes; the event is posted).
    bool choose(int n);

    void itemSelected(const Value& mp1, const Value& mp2) override;

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;

private:
    struct Item {
        Value caption, block;
        int style = 0, attribute = 0;
        bool enabled = true;
    };
    QMenu* menu() const;
    void rebuild();
    std::vector<Item> items_;
};

}  // namespace zev::xbp

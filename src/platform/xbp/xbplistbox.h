// XbpListbox: a list of texts with single selection. The user's marking posts an
// item-marked event, a double click or Enter an item-selected event.
#pragma once

#include <string>
#include <vector>

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

class XbpListbox : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Items count from 1.
    int addItem(const std::string& text);
    bool insItem(int n, const std::string& text);
    bool delItem(int n);
    bool setItem(int n, const std::string& text);
    std::string getItem(int n) const;
    int numItems() const;
    void clear();
    // The marked item (0: none), and marking from code (no item-marked event).
    int marked() const;
    void mark(int n);
    int topItem() const;
    void setTopItem(int n);

    void defaultKey(int nKey) override;

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;

private:
    std::vector<std::string> pending_;
    int pendingMark_ = 0;
    bool byCode_ = false;
};

}  // namespace zev::xbp

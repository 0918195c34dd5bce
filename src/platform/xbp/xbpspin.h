// XbpSpinbutton (a number field with up/down spinning) and XbpScrollBar.
#pragma once

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

class XbpSpinbutton : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    Value dataLink;
    bool padWithZeros = false;

    void setNumLimits(int lo, int hi);
    int minimum() const { return lo_; }
    int maximum() const { return hi_; }
    int value() const;
    // setData(n) shows n (kept within the limits); setData() reads the data link.
    bool setData(const Value& v);
    bool setData();
    // The shown number, written through the data link when there is one.
    Value getData();
    // Spins by steps as the arrow keys and buttons do; posts the end-of-spin event.
    void spin(int steps);

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;

private:
    int lo_ = 0, hi_ = 100, value_ = 0;
    bool byCode_ = false;
};

enum XbpScrollType : int { XBPSCROLL_HORIZONTAL = 1, XBPSCROLL_VERTICAL = 2 };

class XbpScrollBar : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    int type = XBPSCROLL_VERTICAL;
    bool autoTrack = true;

    void setRange(int lo, int hi);
    std::pair<int, int> range() const { return {lo_, hi_}; }
    void setScrollBoxSize(int n);
    int scrollBoxSize() const { return box_; }
    bool setData(int pos);
    int getData() const;
    bool swallowsMouse() const override { return false; }

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;

private:
    int lo_ = 0, hi_ = 100, box_ = 10, pos_ = 0;
};

}  // namespace zev::xbp

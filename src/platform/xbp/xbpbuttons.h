// Push button, check box, radio button and three-state box. A native click posts an
// activate event (check box: mp1 = the new selection).
#pragma once

#include "platform/xbp/xbppart.h"

class QAbstractButton;

namespace zev::xbp {

class XbpButtonBase : public XbpPart {
public:
    const Value& caption() const { return caption_; }
    virtual bool setCaption(const Value& c);
    // The button's data: push button none, check box/radio logical, 3-state 0/1/2.
    virtual Value getData() const { return {}; }
    virtual void setData(const Value&) {}

    Value dataLink;

protected:
    QAbstractButton* button() const;
    void afterCreate() override;
    static void describeButton(ClassDesc& c);
    static void describeDataButton(ClassDesc& c);
    virtual Value activateParam() const { return {}; }

private:
    Value caption_;
};

class XbpPushButton : public XbpButtonBase {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
};

class XbpCheckBox : public XbpButtonBase {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }
    bool selection() const;
    void setSelection(bool on);
    Value getData() const override { return Value(selection()); }
    void setData(const Value& v) override { setSelection(v.isLogical() && v.l()); }

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    Value activateParam() const override { return Value(selection()); }

private:
    bool initial_ = false;
};

class XbpRadioButton : public XbpCheckBox {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
};

class Xbp3State : public XbpButtonBase {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }
    // 0 off, 1 on, 2 undetermined.
    int state() const;
    void setState(int s);
    Value getData() const override { return Value(state()); }
    void setData(const Value& v) override { setState(v.isNum() ? int(v.n()) : 0); }

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    Value activateParam() const override { return Value(state()); }

private:
    int initial_ = 0;
};

}  // namespace zev::xbp

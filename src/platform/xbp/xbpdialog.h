// XbpDialog, a frame window with a drawing area, and XbpIWindow, the drawing area itself.
#pragma once

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

enum XbpFrameState : int { XBPDLG_FRAMESTAT_NORMALIZED = 1, XBPDLG_FRAMESTAT_MINIMIZED = 2,
                           XBPDLG_FRAMESTAT_MAXIMIZED = 3 };
enum XbpModalState : int { XBP_DISP_MODELESS = 1, XBP_DISP_APPMODAL = 2 };

// The drawing area: a plain window part with background colour or background bitmap and
// paint and resize callbacks.
class XbpIWindow : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Background bitmap resource (1001..1019; 0 none), used from the next configure().
    int bitmap = 0;
    void configure(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                   const Value& size = {}, const Value& presParam = {},
                   const Value& visible = {}) override;

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    void applyBitmap();
};

class XbpDialog : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // Frame settings, read at create().
    Value title;
    bool taskList = true;
    bool minButton = true;
    bool maxButton = true;
    bool sysMenu = true;
    bool titleBar = true;
    bool moveWithOwner = false;
    int border = 0;
    int icon = 0;
    // The size given is that of the content; the frame comes on top of it (boxes sized by
    // their lines and buttons, which the window manager's title bar must not cut).
    bool sizedByContent = false;

    std::shared_ptr<XbpIWindow> drawingArea() const { return drawingArea_; }
    QWidget* clientWidget() const override;
    // The frame's height: the drawing area fills the frame, and is itself placed in it.
    int clientHeight() const override;

    void setTitle(const Value& t);
    // 1 modeless, 2 application-modal; works before and after show().
    bool setModalState(int state);
    int modalState() const;
    bool setFrameState(int state);
    int frameState() const { return frameState_; }

protected:
    bool sizeIncludesFrame() const override { return !sizedByContent; }
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    void sizeChanged() override;
    void beforeDestroy() override;

private:
    std::shared_ptr<XbpIWindow> drawingArea_;
    int frameState_ = XBPDLG_FRAMESTAT_NORMALIZED;
};

}  // namespace zev::xbp

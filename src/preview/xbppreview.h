// XbpPreview: the page preview control. It shows one page of a sheet at a time in a view
// window, at a zoom factor of 1 or more, with scroll bars, page buttons, a page-position
// button and two zoom buttons. The pages are rendered once into retained segments (one per
// page) of a screen presentation space whose page is the printable area of the default
// printer in 0.1 mm; zooming and scrolling only change the viewport. The same control prints
// single pages or all pages through a second presentation space on the printer and renders
// again after edits in the sheet parameter editor.
//
// Everything depends on the preview switch lVor: without it the control is an empty frame.
#pragma once

#include <memory>
#include <string>

#include "platform/gra/pres_space.h"
#include "platform/gra/printer.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbpspin.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::preview {

class BlattFA;
class XbpPreview;
using XbpPreviewPtr = std::shared_ptr<XbpPreview>;

class XbpPreview : public xbp::XbpStatic {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // ---- life cycle --------------------------------------------------------------------
    void init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
              const Value& size = {}, const Value& presParam = {},
              const Value& visible = {}) override;
    void create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                const Value& size = {}, const Value& presParam = {},
                const Value& visible = {}) override;
    void destroy() override;

    // Fixes the height from the width (A4 portrait view) and lays out the children; the
    // returned size holds the height used.
    xbp::XbpSize layoutSize(xbp::XbpSize aSize);
    bool setSize(xbp::XbpSize s) override;

    // ---- scrolling and zoom ------------------------------------------------------------
    const std::shared_ptr<xbp::XbpScrollBar>& hScroll() const { return hScroll_; }
    const std::shared_ptr<xbp::XbpScrollBar>& vScroll() const { return vScroll_; }
    // Scroll handlers: mp1 {position, command}; mp2 true for a fine step (a tenth).
    void hScroll(const Value& mp1, const Value& mp2);
    void vScroll(const Value& mp1, const Value& mp2);
    // A missing factor keeps the current one; never below 1.
    void zoom(const Value& nZoomFactor = {});
    double zoomFactor() const { return zoomFactor_; }

    gra::XbpPresSpacePtr presSpace() const { return oPresSpace_; }
    Value font() const { return oFont_; }
    // Returns the viewport before the call; an array {x1, y1, x2, y2} becomes the new one.
    Value setViewPort(const Value& aViewPort);
    Value viewPort() const { return aViewPort_; }
    Value pageSize() const { return aPageSize_; }

    // ---- pages, printing, refresh ------------------------------------------------------
    void drawPage(const Value& nPageNo = {});
    void print(const Value& nPageNo = {});
    void printPage(const Value& nPageNo = {});
    int numPages() const;
    int pageNo() const { return nPagePos_; }
    void drawNextPage();
    void drawPrevPage();
    void UPDATE(const Value& nPageno = {});
    void ParUpdate(const Value& nPageno = {});

    // ---- exported members ---------------------------------------------------------------
    std::shared_ptr<xbp::XbpPushButton> oPagePos, oNextPage, oPrevPage, oZoomG, oZoomK;
    Value drawBlock;
    gra::XbpPrinterPtr printer;
    Value segments;
    Value segmentsP;
    std::shared_ptr<BlattFA> oParameter;
    Value oDaten1;
    Value aBlatt = Value::array();
    Value aParam = Value::array();
    Value cCP = Value("");
    Value aSchrift = Value::array();

    // The view window (tests and screenshots).
    const std::shared_ptr<xbp::XbpDialog>& view() const { return oView_; }
    const gra::XbpPresSpacePtr& printerSpace() const { return oPresSpaceP_; }

protected:
    void setOrigin(double nX, double nY);
    void calcScrollBox();
    void startDoc();
    void endDoc(const Value& nPageNo = {});

private:
    void scrollBy(xbp::XbpScrollBar& bar, const Value& mp1, const Value& mp2);
    // The page-position caption "page/count".
    void showPagePos();
    void fillPage(gra::XbpPresSpace& ps);
    void drawLetterhead(gra::XbpPresSpace& ps);
    Value render(const gra::XbpPresSpacePtr& ps, const Value& nPageNo, const Value& aSegments);
    xbp::XbpSize viewSize() const;
    void applyAreaAttrs(gra::XbpPresSpace& ps) const;
    void applyCharAttrs(gra::XbpPresSpace& ps) const;
    static void dropSegments(const Value& old, const Value& kept);
    // True (and the field given `before` back) when `control` holds a row limit too small
    // for the sheet.
    bool refusedRowLimit(const std::string& name, const Value& control, const Value& before);

    std::shared_ptr<xbp::XbpDialog> oView_;
    std::shared_ptr<xbp::XbpStatic> oSquare_;
    gra::XbpPresSpacePtr oPresSpace_, oPresSpaceP_;
    Value oFont_;
    Value aViewPort_;
    Value aPageSize_;
    Value aCharAttr_;
    Value aAreaAttr_;
    int nPagePos_ = 1;
    int nRows_ = 0;
    std::shared_ptr<xbp::XbpScrollBar> hScroll_, vScroll_;
    double zoomFactor_ = 1;
    bool active_ = false;  // lVor was true at init: the children exist
};


// The preview switch lVor (the global variable; false when it is not a logical true).
bool previewOn();

}  // namespace zev::preview

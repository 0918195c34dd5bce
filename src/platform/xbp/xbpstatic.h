// XbpStatic: text, group box, area, frames and boxes, bitmap.
#pragma once

#include <QFont>
#include <QString>

#include "platform/xbp/xbppart.h"

namespace zev::xbp {

enum XbpStaticType : int {
    XBPSTATIC_TYPE_TEXT = 1,
    XBPSTATIC_TYPE_GROUPBOX = 2,
    XBPSTATIC_TYPE_ICON = 3,
    XBPSTATIC_TYPE_SYSICON = 4,
    XBPSTATIC_TYPE_FGNDRECT = 5,  // an area: filled with its background, holds other parts
    XBPSTATIC_TYPE_BGNDRECT = 6,
    XBPSTATIC_TYPE_FGNDFRAME = 7,
    XBPSTATIC_TYPE_BGNDFRAME = 8,
    XBPSTATIC_TYPE_HALFTONERECT = 9,
    XBPSTATIC_TYPE_HALFTONEFRAME = 10,
    XBPSTATIC_TYPE_RECESSEDRECT = 11,
    XBPSTATIC_TYPE_RAISEDRECT = 12,
    XBPSTATIC_TYPE_RECESSEDBOX = 13,
    XBPSTATIC_TYPE_RAISEDBOX = 14,
    XBPSTATIC_TYPE_BITMAP = 15,
};

// Text options (bits).
enum XbpStaticOptions : int {
    XBPSTATIC_TEXT_LEFT = 0, XBPSTATIC_TEXT_CENTER = 1, XBPSTATIC_TEXT_RIGHT = 2,
    XBPSTATIC_TEXT_TOP = 0, XBPSTATIC_TEXT_VCENTER = 4, XBPSTATIC_TEXT_BOTTOM = 8,
    XBPSTATIC_TEXT_WORDBREAK = 16,
};

class XbpStatic : public XbpPart {
public:
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    int type = XBPSTATIC_TYPE_TEXT;
    int options = 0;

    // Text (cp850) for text and group box; for a bitmap a resource number or an XbpBitmap.
    const Value& caption() const { return caption_; }
    virtual bool setCaption(const Value& c);
    // The caption as shown: "~" shortcut marks removed.
    std::string shownCaption() const;
    // The font a text caption is drawn in: the part's font, narrowed (and at need made
    // smaller) when the one-line text is wider than the part, so that no part of it is cut.
    QFont textFont() const;
    // The text drawn in that font: the whole caption, or when even the smallest letters are
    // too wide, its beginning followed by an ellipsis.
    QString textShown() const;

protected:
    QWidget* makeWidget(QWidget* parentWidget) override;

private:
    Value caption_;
};

// The font, narrowed or made smaller only as far as needed, in which the text fits the width.
QFont fittingFont(const QFont& font, const QString& text, int width);

// A caption with its "~" shortcut marks removed.
std::string stripTilde(const std::string& caption);

}  // namespace zev::xbp

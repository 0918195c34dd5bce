// XbpCrt: the text console window, a grid of rows x columns character cells (25 x 80 by
// default) painted from a CrtScreen. The cell size is fractional: by default the desktop
// width / 80 and height / 28, so 80 columns fill the desktop's width. Closing the window
// posts PgDn to it (unless a close block is installed); the window stays until the program
// destroys it. console() is where text output goes: the application window when it is a
// text console, else the newest text console, else the null console that nobody sees.
#pragma once

#include <memory>
#include <string>

#include "platform/xbp/keyboard.h"
#include "platform/xbp/xbpcrt_screen.h"
#include "platform/xbp/xbppart.h"

namespace zev::xbp {

class XbpCrt : public XbpPart {
public:
    explicit XbpCrt(int rows = 25, int cols = 80);
    static const ClassDesc& desc();
    const ClassDesc& classDesc() const override { return desc(); }

    // new(oParent, oOwner, aPos, nRows, nCols, cTitle, lVisible); NIL arguments keep the
    // defaults (desktop, 25 x 80, no title, visible).
    void initCrt(const Value& parent, const Value& owner, const Value& pos, const Value& rows,
                 const Value& cols, const Value& title, const Value& visible);
    void create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                const Value& size = {}, const Value& presParam = {}, const Value& visible = {}) override;

    CrtScreen& screen() { return screen_; }
    const CrtScreen& screen() const { return screen_; }

    Value title;
    void setTitle(const Value& t);
    // Cell size in pixels (0: desktop width / 80 and height / 28) and font, read at create().
    double fontWidth = 0;
    double fontHeight = 0;
    std::string fontName = "8.Arial";
    double cellWidth() const;
    double cellHeight() const;

    // 1 modeless, 2 application-modal.
    bool setModalState(int state);
    int modalState() const;

    // Without a close block: posts PgDn to the window (a text procedure reads it as a key).
    void close(const Value& mp1, const Value& mp2) override;

protected:
    // The console is sized by its character grid; the frame comes on top of it.
    bool sizeIncludesFrame() const override { return false; }
    QWidget* makeWidget(QWidget* parentWidget) override;
    void afterCreate() override;
    void beforeDestroy() override;

private:
    CrtScreen screen_;
};

using XbpCrtPtr = std::shared_ptr<XbpCrt>;

// The grid text output goes to now (see above), and the one that nobody sees.
CrtScreen& console();
CrtScreen& nullConsole();
// MENU TO on the current console with the keys of the console's wait (readConsoleKey in
// keyboard.h: buffered keys first, key actions run).
int menuTo(int start);

// Makes the device layer's screen output (DevPos, DevOut, QOut, QQOut) land in console(),
// so the program has one text console: the null console before any text window exists,
// the text window after. registerXbp() calls it.
void installDevConsole();

// Registers the class function XbpCrt() for run-time expressions.
void registerCrtClass();

}  // namespace zev::xbp

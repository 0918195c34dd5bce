// The base of every window part: parent/owner tree, cargo, visibility and enabled state,
// presentation parameters (colours, font), geometry in pixels from the lower left of the
// parent, callback slots held as code blocks, and handleEvent with the default behaviour.
//
// A part is made in two steps as the classic toolkit does: init() (`new`) keeps the
// arguments, create() builds the Qt widget; arguments missing at create() keep init()'s.
// Parts always live in shared pointers (make one with XbpPart::make<T>()); the parent's
// childList holds its children, a child refers to its parent and owner weakly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rt/object.h"
#include "platform/rt/value.h"

class QObject;
class QWidget;
class QEvent;
class QFont;
class QColor;
class QPainter;
class QRect;

namespace zev::xbp {

class XbpPart;
using XbpPtr = std::shared_ptr<XbpPart>;

struct XbpPoint {
    int x = 0;
    int y = 0;
    bool operator==(const XbpPoint&) const = default;
};
struct XbpSize {
    int w = 0;
    int h = 0;
    bool operator==(const XbpSize&) const = default;
};
// The frame the window system draws around a top-level window, in pixels per side.
struct XbpFrame {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const XbpFrame&) const = default;
    int width() const { return left + right; }
    int height() const { return top + bottom; }
};

// Presentation-parameter codes.
enum PresParamCode : int {
    XBP_PP_FGCLR = 2,
    XBP_PP_BGCLR = 4,
    XBP_PP_COMPOUNDNAME = 15,
};

// Callback slots, in the order of slotName().
enum class Slot : int {
    Close, SetInputFocus, KillInputFocus, SetDisplayFocus, KillDisplayFocus, Keyboard,
    Activate, ItemSelected, ItemMarked, TabActivate, Scroll, Paint, Resize, Move,
    LbDown, LbUp, LbDblClick, RbDown, RbUp, MotionNotify, EndSpin, Quit,
    Count
};
// The member name of a slot ("keyboard", "LbDown", ...).
const char* slotName(Slot s);
// The event number a slot answers (xbeP_...), and the reverse (Slot::Count when none).
int slotEvent(Slot s);
Slot eventSlot(int nEvent);

// Group values of `group`.
enum GroupMode : int { XBP_NO_GROUP = 0, XBP_BEGIN_GROUP = 1, XBP_WITHIN_GROUP = 2, XBP_END_GROUP = 3 };

class XbpPart : public Object {
public:
    XbpPart();
    ~XbpPart() override;
    XbpPart(const XbpPart&) = delete;
    XbpPart& operator=(const XbpPart&) = delete;

    // Makes a part in a shared pointer (parts must be shared for self() and childList).
    template <class T, class... A>
    static std::shared_ptr<T> make(A&&... a) {
        return std::make_shared<T>(std::forward<A>(a)...);
    }

    static const ClassDesc& xbpDesc();  // class "XbpWindow" (super "XbpPartHandler")
    const ClassDesc& classDesc() const override;

    // ---- life cycle --------------------------------------------------------------------
    // `new`: parent (default: the desktop), owner (default: the parent), pos {x,y}, size
    // {w,h}, presentation parameters {{code,value},...}, visible (default true).
    virtual void init(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                      const Value& size = {}, const Value& presParam = {},
                      const Value& visible = {});
    // Builds the widget; NIL arguments keep those of init().
    virtual void create(const Value& parent = {}, const Value& owner = {}, const Value& pos = {},
                        const Value& size = {}, const Value& presParam = {},
                        const Value& visible = {});
    // Changes the given arguments of an existing part (pos, size, presParam, visible).
    virtual void configure(const Value& parent = {}, const Value& owner = {},
                           const Value& pos = {}, const Value& size = {},
                           const Value& presParam = {}, const Value& visible = {});
    // Destroys the part and all its children; the part stays a valid (dead) object.
    virtual void destroy();
    bool isCreated() const { return created_; }
    bool isDestroyed() const { return destroyed_; }
    // Status as the classic toolkit reports it: 0 none (new), 1 created, 2 destroyed... kept simple.
    int status() const { return destroyed_ ? 2 : (created_ ? 1 : 0); }

    // ---- tree --------------------------------------------------------------------------
    XbpPtr parent() const { return parent_.lock(); }
    XbpPtr owner() const { return owner_.lock(); }
    void setOwner(const XbpPtr& o);
    // Moves the part under another parent (also re-parents the widget); returns the old parent.
    XbpPtr setParent(const XbpPtr& newParent);
    const std::vector<XbpPtr>& childList() const { return children_; }
    // Numeric (or any) name; childFromName searches all descendants depth-first.
    Value setName(const Value& name);
    const Value& name() const { return name_; }
    XbpPtr childFromName(const Value& name) const;
    // The dialog (top-level window part) that contains this part; itself for a top level.
    XbpPtr topLevel();
    XbpPtr selfPart() { return std::static_pointer_cast<XbpPart>(self()); }

    Value cargo;

    // ---- state -------------------------------------------------------------------------
    virtual bool show();
    virtual bool hide();
    bool isVisible() const;
    virtual bool enable();
    virtual bool disable();
    bool isEnabled() const;
    bool hasInputFocus() const;
    // Brings the window (or a tab page) to the front.
    virtual bool toFront();
    // Stops/resumes screen updates of the part; returns the previous setting.
    bool lockUpdate(bool on);
    // Repaints (a rectangle {x1,y1,x2,y2} in part coordinates, or all).
    virtual void invalidateRect(const Value& rect = {});

    bool tabStop = false;
    int group = XBP_NO_GROUP;
    bool clipSiblings = false;
    bool clipChildren = false;

    // ---- presentation parameters ------------------------------------------------------
    // The whole list {{code, value}, ...}; set replaces the codes given and applies them.
    Value presParam() const;
    virtual void setPresParam(const Value& list);
    // The value of one code, NIL when not set.
    Value presParamValue(int code) const;
    // Return the previous colour; without an argument (NIL) they only read. An unset
    // background reads the parent's current background.
    Value setColorFG(const Value& color = {});
    Value setColorBG(const Value& color = {});
    int colorFG() const;
    int colorBG() const;
    Value setFontCompoundName(const Value& name = {});
    std::string fontCompoundName() const;

    // ---- geometry: pixels, origin lower left of the parent, y upward ------------------
    virtual bool setPos(XbpPoint p);
    virtual bool setSize(XbpSize s);
    bool setPosAndSize(XbpPoint p, XbpSize s);
    XbpPoint currentPos() const { return pos_; }
    XbpSize currentSize() const { return size_; }
    // Height of the area children are placed in (the client widget, or the desktop).
    virtual int clientHeight() const;

    // ---- callback slots ----------------------------------------------------------------
    const Value& slot(Slot s) const { return slots_[static_cast<int>(s)]; }
    // Replaces a slot (NIL empties it); returns the old block.
    Value setSlot(Slot s, const Value& block);
    // Evaluates the slot with (mp1, mp2, self) when it holds a block; NIL otherwise.
    Value callSlot(Slot s, const Value& mp1 = {}, const Value& mp2 = {});

    // ---- events ------------------------------------------------------------------------
    // Dispatches one event to its handler below; an unknown event does nothing.
    virtual Value handleEvent(int nEvent, const Value& mp1, const Value& mp2);

    // Handlers: each runs the slot and the part's default behaviour. Subclasses override.
    virtual void keyboard(int nKey);
    virtual void close(const Value& mp1, const Value& mp2);
    virtual void setInputFocus(const Value& mp1, const Value& mp2);
    virtual void killInputFocus(const Value& mp1, const Value& mp2);
    virtual void setDisplayFocus(const Value& mp1, const Value& mp2);
    virtual void killDisplayFocus(const Value& mp1, const Value& mp2);
    virtual void activate(const Value& mp1, const Value& mp2);
    virtual void itemSelected(const Value& mp1, const Value& mp2);
    virtual void itemMarked(const Value& mp1, const Value& mp2);
    virtual void tabActivate(const Value& mp1, const Value& mp2);
    virtual void scroll(const Value& mp1, const Value& mp2);
    virtual void paint(const Value& rect);
    virtual void resize(const Value& oldSize, const Value& newSize);
    virtual void move(const Value& oldPos, const Value& newPos);
    // Mouse: mp1 = {x, y} in part coordinates (lower left). The default replays the
    // native button event into the widget.
    virtual void lbDown(const Value& pos, const Value& mp2);
    virtual void lbUp(const Value& pos, const Value& mp2);
    virtual void lbDblClick(const Value& pos, const Value& mp2);
    virtual void rbDown(const Value& pos, const Value& mp2);
    virtual void rbUp(const Value& pos, const Value& mp2);
    virtual void endSpin(const Value& mp1, const Value& mp2);

    // Told at once when the part gains or loses the program's input focus (before the
    // focus events are read), for what a part shows only while it has the focus.
    virtual void inputFocusNoted(bool /*gained*/) {}

    // The native handling of a key: replays it into the widget with the event filter
    // bypassed. Tab and Shift+Tab never move the Qt focus (the program moves it).
    virtual void defaultKey(int nKey);

    // ---- Qt side -----------------------------------------------------------------------
    QWidget* widget() const;
    // The widget children are placed in (default: widget()).
    virtual QWidget* clientWidget() const;
    // The part a widget belongs to (the widget itself or its nearest ancestor); nullptr none.
    static XbpPart* fromWidget(const QObject* w);
    // True for the window of a top-level part that was destroyed, while Qt still delivers
    // what the window system sent it before it went.
    static bool isClosedWindow(const QWidget* window);
    // Point conversion between part coordinates (lower left) and widget coordinates.
    XbpPoint toPartPoint(int qx, int qy) const;
    void toWidgetPoint(XbpPoint p, int& qx, int& qy) const;
    // Font and colours of the palette tables as Qt values.
    QFont qfont() const;

    // Drawing inside the widget's paint event (for the graphics layer's window device);
    // painter coordinates are the widget's (top left), rect the region to paint. Parts whose
    // widget paints itself (drawing area, static) call it and then nativePainted().
    using PaintHook = std::function<void(QPainter&, const QRect&)>;
    void setPaintHook(PaintHook hook);
    const PaintHook& paintHook() const { return paintHook_; }
    // Runs the hook for a native paint and posts a paint event {x1,y1,x2,y2} (part
    // coordinates) while the paint slot holds a block.
    void nativePaint(QPainter& painter, const QRect& rect);

    // Whether native mouse buttons on this part go through the queue (swallowed and replayed
    // when handled). Scroll bars keep their native dragging.
    virtual bool swallowsMouse() const { return true; }
    // The part's own visibility setting (show/hide), independent of its parents.
    bool visibleFlag() const { return visible_; }

    // Re-applies the stored geometry (after a parent's resize or a desktop size change).
    void relayout();
    void relayoutChildren();
    // Called by the event layer when Qt resized/moved a top-level window itself.
    void nativeGeometryChanged();
    // A top-level window's frame: the window system's once it has decorated the window,
    // before that the frame it drew last (all zero for other parts and frameless windows).
    XbpFrame frame() const;
    // The size of the window's content: its size without the frame.
    XbpSize clientSize() const;

    // Members and methods common to all parts, for subclasses' descriptors.
    static void describeCommon(ClassDesc& d);

protected:
    // Subclasses make their widget here, inside `parentWidget` (nullptr: a top-level window).
    virtual QWidget* makeWidget(QWidget* parentWidget);
    // Runs after the widget exists, geometry and presentation parameters are applied.
    virtual void afterCreate() {}
    // Applies colours and font to the widget (after a presParam change).
    virtual void applyPresParam();
    // Called before the widget is deleted.
    virtual void beforeDestroy() {}
    void releaseLinks();
    // Called when the part's size changed (by code or by the window manager), before the
    // children are laid out again; a dialog fits its drawing area here.
    virtual void sizeChanged() {}
    // A top-level window's size is that of its frame (true) or of its content (false: the
    // text console, whose content is its character grid).
    virtual bool sizeIncludesFrame() const { return true; }
    // For parts without a widget of their own (the desktop).
    void markCreated() { created_ = true; }
    void storeSize(XbpSize s) { size_ = s; }
    // Replays a native event into the widget (or `target` inside it) with the filter bypassed.
    bool replay(QEvent* e, QWidget* target = nullptr);

    // Arguments as kept by init/create.
    Value initPos_, initSize_, initPresParam_;
    bool visible_ = true;

private:
    void takeArgs(const Value& parent, const Value& owner, const Value& pos, const Value& size,
                  const Value& presParam, const Value& visible);
    void attachToParent();
    void keepAboveOwner();
    void detachFromParent();
    void applyGeometry();
    // Lays a window out again when its frame differs from the one it was laid out for.
    bool fitToFrame();
    void setWidget(QWidget* w);
    void mouseDefault(int nEvent, const Value& pos);

    std::weak_ptr<XbpPart> parent_;
    std::weak_ptr<XbpPart> owner_;
    std::vector<XbpPtr> children_;
    Value name_;
    std::vector<std::pair<int, Value>> pp_;
    Value slots_[static_cast<int>(Slot::Count)];
    XbpPoint pos_;
    XbpSize size_;
    XbpFrame frameApplied_;
    bool created_ = false;
    bool destroyed_ = false;
    bool enabled_ = true;
    bool updatesLocked_ = false;
    PaintHook paintHook_;
    struct QtSide;
    std::unique_ptr<QtSide> q_;
};

// Value helpers for positions and sizes.
Value pointValue(XbpPoint p);
Value sizeValue(XbpSize s);
XbpPoint pointOf(const Value& v, XbpPoint dflt = {});
XbpSize sizeOf(const Value& v, XbpSize dflt = {});
// The part held by a value (object of an XbpPart class), nullptr otherwise.
XbpPtr partOf(const Value& v);

}  // namespace zev::xbp

// The window device: a presentation space drawing on a widget.
//
// A window shows its picture: the items of the last drawing pass (everything drawn between
// two turns of the event loop). Drawing outside a paint event goes into the current pass;
// when the pass ends and differs from the picture, it becomes the picture and the widget is
// repainted. The paint event paints the picture over the widget's own painting. A paint
// callback that draws the same picture again therefore causes no further repaint, so a
// callback run for every paint settles after one round.
//
// Drawing inside a WindowPaintScope (a painter of the widget's paint event) goes straight to
// that painter and is not kept.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/gra/device.h"

namespace zev::gra {

class WindowDevice : public PainterDevice {
public:
    explicit WindowDevice(QWidget* w);
    ~WindowDevice() override;

    std::string deviceKind() const override { return "window"; }
    QSizeF areaPixels() const override;
    double dpi() const override;
    void drawItem(const GraItem& item, const GraMapping& m) override;

    QWidget* widget() const { return widget_; }
    // Ends the current drawing pass now (normally done by the event loop).
    void endPass();
    // Items of the picture and of the pass not yet ended.
    size_t pictureSize() const { return picture_.size(); }
    size_t passSize() const { return pass_.size(); }
    // Paints the picture (the paint handling calls it).
    void paintPicture(QPainter& p);

    void setActivePainter(QPainter* p) { active_ = p; }
    QPainter* activePainter() const { return active_; }

protected:
    QPainter* painter() override { return active_; }

private:
    class Filter;
    struct Entry {
        GraItem item;
        GraMapping mapping;
    };
    static bool sameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b);

    QPointer<QWidget> widget_;
    QPainter* active_ = nullptr;
    std::vector<Entry> picture_;
    std::vector<Entry> pass_;
    bool passScheduled_ = false;
    bool usesPartHook_ = false;
    Filter* filter_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

using WindowDevicePtr = std::shared_ptr<WindowDevice>;

// The one window device of a widget (made on first use, dropped with the widget).
WindowDevicePtr windowDevice(QWidget* w);

// Marks the painter of a widget's paint event as the one drawing goes to.
class WindowPaintScope {
public:
    WindowPaintScope(QWidget* w, QPainter& p);
    ~WindowPaintScope();
    WindowPaintScope(const WindowPaintScope&) = delete;
    WindowPaintScope& operator=(const WindowPaintScope&) = delete;

private:
    WindowDevicePtr dev_;
    QPainter* previous_ = nullptr;
};

// The widget of a window part value (an object of the GUI layer), nullptr for anything else.
QWidget* widgetOf(const Value& v);

}  // namespace zev::gra

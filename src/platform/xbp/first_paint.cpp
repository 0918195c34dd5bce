#include "platform/xbp/first_paint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace zev::xbp {

namespace {

// Held by the window, so that it goes with it: watches the window for its first expose or
// paint and then runs the work once the event loop has handled what waits.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> then)
        : QObject(window), window_(window), then_(std::move(then)) {
        if (QWindow* h = window->windowHandle(); h && h->isExposed()) {
            arm();
            return;
        }
        window->installEventFilter(this);
        if (QWindow* h = window->windowHandle()) h->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        const bool exposed = e->type() == QEvent::Expose && window_->windowHandle() &&
                             window_->windowHandle()->isExposed();
        if (exposed || e->type() == QEvent::Paint) arm();
        return false;
    }

private:
    // The filter sees the expose or paint before it is handled; the timer fires after.
    void arm() {
        if (armed_) return;
        armed_ = true;
        window_->removeEventFilter(this);
        if (QWindow* h = window_->windowHandle()) h->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            std::function<void()> then = std::move(then_);
            deleteLater();
            then();
        });
    }

    QPointer<QWidget> window_;
    std::function<void()> then_;
    bool armed_ = false;
};

}  // namespace

void afterFirstPaint(const XbpPtr& window, std::function<void()> then) {
    QWidget* w = window ? window->widget() : nullptr;
    if (!w || !then) return;
    new FirstPaintWatch(w->window(), std::move(then));
}

}  // namespace zev::xbp

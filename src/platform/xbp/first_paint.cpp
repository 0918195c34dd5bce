#include "platform/xbp/first_paint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace zev::xbp {

namespace {

bool isDrawing(const QEvent* e) {
    switch (e->type()) {
    case QEvent::Expose:
    case QEvent::Paint:
    case QEvent::UpdateRequest:
        return true;
    default:
        return false;
    }
}

// Held by the window, so that it goes with it: watches the window's drawing (its expose,
// paint and update requests); from its first exposed drawing on, every drawing starts the
// quiet time again. When the quiet time has passed, the window system is asked to finish
// what it was sent (a round trip, so the drawing is on the screen, not only sent); the work
// runs once that is done and nothing was drawn meanwhile.
class SettledWatch : public QObject {
public:
    SettledWatch(QWidget* window, int quietMs, std::function<void()> then)
        : QObject(window), window_(window), then_(std::move(then)) {
        quiet_.setSingleShot(true);
        quiet_.setInterval(quietMs);
        connect(&quiet_, &QTimer::timeout, this, &SettledWatch::quietPassed);
        window->installEventFilter(this);
        if (QWindow* h = window->windowHandle()) {
            h->installEventFilter(this);
            if (h->isExposed()) drawn();
        }
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (!isDrawing(e)) return false;
        // Before the first exposure nothing is on the screen yet.
        if (e->type() == QEvent::Expose && !exposed_) {
            QWindow* h = window_->windowHandle();
            if (!h || !h->isExposed()) return false;
        }
        drawn();
        return false;
    }

private:
    void drawn() {
        exposed_ = true;
        synced_ = false;
        quiet_.start();
    }

    void quietPassed() {
        QGuiApplication::sync();
        synced_ = true;
        // The drawing the round trip brought in is handled first; it starts the quiet time again.
        QTimer::singleShot(0, this, [this] {
            if (!synced_) return;
            std::function<void()> then = std::move(then_);
            deleteLater();
            then();
        });
    }

    QPointer<QWidget> window_;
    std::function<void()> then_;
    QTimer quiet_;
    bool exposed_ = false;
    bool synced_ = false;
};

}  // namespace

void afterFirstPaint(const XbpPtr& window, std::function<void()> then, int quietMs) {
    QWidget* w = window ? window->widget() : nullptr;
    if (!w || !then) return;
    new SettledWatch(w->window(), quietMs, std::move(then));
}

}  // namespace zev::xbp

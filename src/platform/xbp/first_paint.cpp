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
// runs once that is done and nothing was drawn meanwhile. The round trip handles events, the
// quiet timer's and the queued run's among them, in any order: each drawing is counted, and
// a round trip or a queued run whose count is no longer the current one does nothing, so the
// work runs exactly once.
class SettledWatch : public QObject {
public:
    SettledWatch(QWidget* window, int quietMs, std::function<void()> then, std::function<void()> roundTrip)
        : QObject(window), window_(window), then_(std::move(then)), roundTrip_(std::move(roundTrip)) {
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
        if (done_) return;
        exposed_ = true;
        ++drawings_;
        quiet_.start();
    }

    void quietPassed() {
        // The quiet time restarted by a drawing during a round trip passes inside it: the
        // round trip under way sees that drawing and starts the quiet time again itself.
        if (done_ || inRoundTrip_) return;
        const unsigned long long settledAt = drawings_;
        inRoundTrip_ = true;
        roundTrip_();
        inRoundTrip_ = false;
        if (done_) return;
        if (drawings_ != settledAt) {
            if (!quiet_.isActive()) quiet_.start();
            return;
        }
        // The drawing the round trip brought in is handled first; it starts the quiet time again.
        QTimer::singleShot(0, this, [this, settledAt] {
            if (!done_ && drawings_ == settledAt) run();
        });
    }

    void run() {
        done_ = true;
        quiet_.stop();
        std::function<void()> then = std::move(then_);
        deleteLater();
        then();
    }

    QPointer<QWidget> window_;
    std::function<void()> then_;
    std::function<void()> roundTrip_;
    QTimer quiet_;
    unsigned long long drawings_ = 0;
    bool exposed_ = false;
    bool inRoundTrip_ = false;
    bool done_ = false;
};

}  // namespace

void afterFirstPaint(const XbpPtr& window, std::function<void()> then, int quietMs) {
    detail::afterFirstPaint(window, std::move(then), quietMs, [] { QGuiApplication::sync(); });
}

namespace detail {

void afterFirstPaint(const XbpPtr& window, std::function<void()> then, int quietMs, std::function<void()> roundTrip) {
    QWidget* w = window ? window->widget() : nullptr;
    if (!w || !then || !roundTrip) return;
    new SettledWatch(w->window(), quietMs, std::move(then), std::move(roundTrip));
}

}  // namespace detail

}  // namespace zev::xbp

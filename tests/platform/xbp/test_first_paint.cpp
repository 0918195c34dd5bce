// Work that waits for a window's first drawing to settle: it runs once, after the window has
// drawn nothing for the quiet time and the round trip to the window system is done, whatever
// the order in which the quiet timer, the round trip (which handles events while it waits)
// and a drawing during the round trip come.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <ostream>

#include "platform/xbp/first_paint.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

constexpr int kQuietMs = 20;

struct Trip {
    const char* name;
    int slowMs;        // how long the round trip takes
    int drawAtMs;      // when during the first round trip the window draws; < 0: it does not
};

void PrintTo(const Trip& t, std::ostream* os) { *os << t.name; }

class FirstPaint : public XbpTest, public ::testing::WithParamInterface<Trip> {
protected:
    // Runs the event loop for `ms`, as the program's reads of its queue do.
    static void runFor(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

// A round trip as the window system's: it handles events while it waits (the quiet timer's
// and the queued run's among them), and the window may draw meanwhile.
TEST_P(FirstPaint, TheWorkRunsOnceWhateverTheOrderOfTimersAndDrawings) {
    const Trip trip = GetParam();
    auto d = makeDialog();
    drain();
    QWidget* w = d->widget();
    ASSERT_TRUE(w);
    int runs = 0, trips = 0;
    detail::afterFirstPaint(
        d, [&] { ++runs; }, kQuietMs,
        [&] {
            const bool draws = trip.drawAtMs >= 0 && trips++ == 0;
            QElapsedTimer t;
            t.start();
            if (draws && trip.drawAtMs == 0) w->repaint();
            bool drew = draws && trip.drawAtMs == 0;
            while (t.elapsed() < trip.slowMs) {
                if (draws && !drew && t.elapsed() >= trip.drawAtMs) {
                    w->repaint();
                    drew = true;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            }
        });
    runFor(10 * std::max(kQuietMs, trip.slowMs));
    EXPECT_EQ(runs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    RoundTrips, FirstPaint,
    ::testing::Values(Trip{"Quick", 0, -1}, Trip{"SlowerThanTheQuietTime", 3 * kQuietMs, -1},
                      Trip{"QuickWithADrawing", 1, 0}, Trip{"SlowWithADrawingAtItsStart", 3 * kQuietMs, 0},
                      Trip{"SlowWithADrawingInItsMiddle", 3 * kQuietMs, kQuietMs},
                      Trip{"SlowWithADrawingAtItsEnd", 3 * kQuietMs, 3 * kQuietMs - 2}),
    [](const ::testing::TestParamInfo<Trip>& p) { return std::string(p.param.name); });

// The window goes before it has settled: nothing runs.
TEST_F(FirstPaint, NothingRunsWhenTheWindowGoesFirst) {
    auto d = makeDialog();
    drain();
    int runs = 0;
    afterFirstPaint(d, [&] { ++runs; }, kQuietMs);
    d->destroy();
    runFor(10 * kQuietMs);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace zev::xbp::testing

#include "platform/rt/tone.h"

namespace zev {

namespace {
std::function<void(double, double)>& sounder() {
    static std::function<void(double, double)> s;
    return s;
}
}  // namespace

std::vector<ToneRecord>& toneLog() {
    static std::vector<ToneRecord> log;
    return log;
}

void tone(double frequency, double duration) {
    toneLog().push_back({frequency, duration});
    if (sounder()) sounder()(frequency, duration);
}

void setToneSounder(std::function<void(double, double)> s) { sounder() = std::move(s); }

}  // namespace zev

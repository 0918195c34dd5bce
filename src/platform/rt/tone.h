// Tones: recorded for tests and sounded by whoever installs a sounder (the GUI layer beeps).
#pragma once

#include <functional>
#include <vector>

namespace zev {

struct ToneRecord {
    double frequency;
    double duration;  // in 1/18.2 s ticks as the classic Tone()
};

void tone(double frequency, double duration = 1.0);
std::vector<ToneRecord>& toneLog();
void setToneSounder(std::function<void(double, double)> sounder);

}  // namespace zev

// Timing helpers shared by the benchmark programs: the clock, durations, the median of a
// series and the load average, printed beside every figure since the machine may be shared.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zev::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}
inline double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU seconds this process has used so far, all its threads, user and system time: less
// sensitive to other load on the machine than the elapsed time.
inline double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// The three load averages of /proc/loadavg ("1.02 0.88 0.75").
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// The one-minute load average as a number.
inline double loadNow() {
    std::ifstream in("/proc/loadavg");
    double a = 0;
    in >> a;
    return a;
}

// The lowest and highest one-minute load seen at the moments it was noted during a run.
struct LoadSeen {
    double low = 1e9, high = 0;
    void note() {
        const double l = loadNow();
        low = std::min(low, l);
        high = std::max(high, l);
    }
    std::string text() const {
        char b[64];
        std::snprintf(b, sizeof b, "load %.1f-%.1f", low, high);
        return b;
    }
};

// A series of timings of one thing: best, median and worst.
struct Series {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    bool empty() const { return v.empty(); }
    size_t size() const { return v.size(); }
    double best() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double worst() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    double median() const { return bench::median(v); }
    // "best 1.23, median 1.50, worst 2.01" with `format` for each figure (e.g. "%.1f ms").
    std::string text(const char* format) const {
        auto one = [format](double x) {
            char b[48];
            std::snprintf(b, sizeof b, format, x);
            return std::string(b);
        };
        return "best " + one(best()) + ", median " + one(median()) + ", worst " + one(worst());
    }
};

// The ratios of two series run interleaved: best to best, median to median, worst to worst.
inline std::string ratios(const Series& a, const Series& b) {
    char t[96];
    auto r = [](double x, double y) { return y > 0 ? x / y : 0.0; };
    std::snprintf(t, sizeof t, "best %.2f, median %.2f, worst %.2f", r(a.best(), b.best()), r(a.median(), b.median()),
                  r(a.worst(), b.worst()));
    return t;
}

}  // namespace zev::bench

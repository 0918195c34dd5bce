// Times appending to a text in a loop of the run-time expression engine, as a stored program
// builds a text line after line: `s := s + "abcdefghij"` (and `s += ...`) n times, for
// n = 2^14 and 2^17, as time per append. An append that costs what is appended keeps the
// time per append at 2^17 near the one at 2^14; one that copies the whole text grows with it.
// Beside it the floor: the same loop assigning the ten bytes instead of appending them (the
// loop, the block call and the assignment alone), and ten bytes appended to a std::string in
// plain C++. Every figure is the best of the runs asked for.
//
//   bench_append [runs]   default: 3
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "platform/macro/macro.h"

using namespace zev;
using namespace zev::bench;

namespace {

constexpr int kSmall = 1 << 14, kLarge = 1 << 17;

// Nanoseconds per turn of the expression's loop of n turns, best of `runs`; the text it leaves
// must be n * 10 bytes long when it appends, 10 when it assigns.
double perTurn(const char* loop, bool appends, int n, int runs, bool& right) {
    const std::string text = "s := '', AEval(Array(" + std::to_string(n) + "), " + loop + "), Len(s)";
    const macro::ExprPtr e = macro::compile(text);
    double best = 1e99;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = Clock::now();
        const Value len = macro::eval(e);
        best = std::min(best, secondsSince(t0));
        right &= len.n() == (appends ? 10.0 * n : 10.0);
    }
    macro::eval("s := NIL");
    return best / n * 1e9;
}

// The same in plain C++: ten bytes appended to a std::string n times.
double floorPerAppend(int n, int runs) {
    double best = 1e99;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = Clock::now();
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += "abcdefghij";
            asm volatile("" : : "r"(s.data()) : "memory");
        }
        best = std::min(best, secondsSince(t0));
    }
    return best / n * 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    macro::registerStandardFunctions();
    std::printf("load average at start: %s\n", loadAverage().c_str());
    std::printf("time per turn of the loop, best of %d; the ratio is 2^17's time per turn to 2^14's\n", runs);
    bool right = true;
    const struct Loop {
        const char* name;
        const char* block;
        bool appends;
    } loops[] = {
        {"s := s + 10 bytes", "{|| s := s + 'abcdefghij'}", true},
        {"s += 10 bytes", "{|| s += 'abcdefghij'}", true},
        {"floor: s := 10 bytes", "{|| s := 'abcdefghij'}", false},
    };
    for (const Loop& l : loops) {
        const double small = perTurn(l.block, l.appends, kSmall, runs, right);
        const double large = perTurn(l.block, l.appends, kLarge, runs, right);
        std::printf("  %-22s n=2^14: %9.1f ns   n=2^17: %9.1f ns   ratio %.2f\n", l.name, small, large, large / small);
    }
    const double small = floorPerAppend(kSmall, runs), large = floorPerAppend(kLarge, runs);
    std::printf("  %-22s n=2^14: %9.1f ns   n=2^17: %9.1f ns   ratio %.2f\n", "floor: C++ append", small, large,
                large / small);
    std::printf("the texts built are n * 10 bytes long: %s\n", right ? "yes" : "NO");
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return right ? 0 : 1;
}

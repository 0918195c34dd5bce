// Leaks arrays on purpose, for the leak check's test (test_leaks.cpp): the case named by the
// argument is planted, the address of every array planted is written to standard output,
// and the program ends, so that LeakSanitizer looks at what is left.
//   plain            an array with a text, held only by a value nobody holds
//   plain-in-scope   the same inside the scope that allows arrays holding themselves
//   cycle            an array that holds itself
//   cycle-in-scope   inside that scope: an array that holds itself and another array, and
//                    two arrays that hold each other
#include <cstdio>
#include <cstring>
#include <string_view>

#include "../../support/self_containing_arrays.h"
#include "platform/rt/value.h"

namespace {

void planted(const zev::Value& v) { std::printf("planted %p\n", static_cast<const void*>(v.arr().get())); }

void hold(const zev::Value& outer, const zev::Value& inner) {
    outer.arr()->items.push_back(inner);
    outer.arr()->recount();
}

[[gnu::noinline]] void plantPlain() {
    auto* lost = new zev::Value(zev::Value::array({zev::Value("text")}));
    planted(*lost);
}

[[gnu::noinline]] void plantCycles(bool more) {
    zev::Value self = zev::Value::array();
    hold(self, self);
    planted(self);
    if (!more) return;
    zev::Value held = zev::Value::array({zev::Value("held")});
    hold(self, held);
    planted(held);
    zev::Value a = zev::Value::array(), b = zev::Value::array();
    hold(a, b);
    hold(b, a);
    planted(a);
    planted(b);
}

// Clears the stack the planting used, so that no stale copy of an address keeps it found.
[[gnu::noinline]] void scrubStack() {
    volatile char scratch[16384];
    std::memset(const_cast<char*>(scratch), 0, sizeof scratch);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc > 1 ? argv[1] : "";
    if (kind == "plain") {
        plantPlain();
    } else if (kind == "plain-in-scope") {
        zev::test::SelfContainingArraysAllowed cycles;
        plantPlain();
    } else if (kind == "cycle") {
        plantCycles(false);
    } else if (kind == "cycle-in-scope") {
        zev::test::SelfContainingArraysAllowed cycles;
        plantCycles(true);
    } else {
        std::fprintf(stderr, "unknown case: %s\n", argc > 1 ? argv[1] : "(none)");
        return 2;
    }
    scrubStack();
    std::fflush(stdout);
    return 0;
}

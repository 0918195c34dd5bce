#pragma once
// Arrays are reference counted, so an array that holds itself is never freed. Tests that
// build such arrays on purpose (hostile expressions, the limits of AClone) open this scope
// around them; under LeakSanitizer the arrays that hold themselves (directly or through other
// arrays) when it ends, and what they hold, are not reported as leaks. Everything else, also
// what was allocated inside the scope, is still checked.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rt/live_arrays.h"
#include "platform/rt/value.h"
#endif

namespace zev::test {

#if defined(__SANITIZE_ADDRESS__)
// The live arrays that lie on a cycle of arrays: the strongly connected components of the
// graph "array holds array" (Tarjan, without recursion: the arrays nest deep) with more than
// one array, or one array that holds itself.
inline std::vector<const Array*> arraysHoldingThemselves() {
    const std::vector<const Array*> arrays = liveArrays();
    std::unordered_map<const Array*, size_t> index;
    for (size_t i = 0; i < arrays.size(); ++i) index.emplace(arrays[i], i);
    auto held = [&](size_t at, size_t item) -> long {
        const Value& v = arrays[at]->items[item].deref();
        if (!v.isArray()) return -1;
        auto found = index.find(v.arr().get());
        return found == index.end() ? -1 : static_cast<long>(found->second);
    };
    constexpr size_t kUnseen = static_cast<size_t>(-1);
    std::vector<size_t> order(arrays.size(), kUnseen), low(arrays.size());
    std::vector<bool> onStack(arrays.size());
    std::vector<size_t> stack;
    std::vector<const Array*> cyclic;
    size_t next = 0;
    for (size_t root = 0; root < arrays.size(); ++root) {
        if (order[root] != kUnseen) continue;
        std::vector<std::pair<size_t, size_t>> walk{{root, 0}};  // array, next item to look at
        order[root] = low[root] = next++;
        stack.push_back(root);
        onStack[root] = true;
        while (!walk.empty()) {
            auto& [at, item] = walk.back();
            if (item < arrays[at]->items.size()) {
                const long to = held(at, item++);
                if (to < 0) continue;
                const size_t t = static_cast<size_t>(to);
                if (order[t] == kUnseen) {
                    order[t] = low[t] = next++;
                    stack.push_back(t);
                    onStack[t] = true;
                    walk.emplace_back(t, 0);
                } else if (onStack[t]) {
                    low[at] = std::min(low[at], order[t]);
                }
                continue;
            }
            const size_t done = at;
            walk.pop_back();
            if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
            if (low[done] != order[done]) continue;
            std::vector<size_t> component;
            size_t member;
            do {
                member = stack.back();
                stack.pop_back();
                onStack[member] = false;
                component.push_back(member);
            } while (member != done);
            bool selfHeld = component.size() > 1;
            for (size_t i = 0; !selfHeld && i < arrays[done]->items.size(); ++i)
                selfHeld = held(done, i) == static_cast<long>(done);
            if (selfHeld)
                for (size_t m : component) cyclic.push_back(arrays[m]);
        }
    }
    return cyclic;
}
#endif

class SelfContainingArraysAllowed {
public:
    SelfContainingArraysAllowed() = default;
    ~SelfContainingArraysAllowed() {
#if defined(__SANITIZE_ADDRESS__)
        for (const Array* a : arraysHoldingThemselves()) __lsan_ignore_object(a);
#endif
    }
    SelfContainingArraysAllowed(const SelfContainingArraysAllowed&) = delete;
    SelfContainingArraysAllowed& operator=(const SelfContainingArraysAllowed&) = delete;
};

}  // namespace zev::test

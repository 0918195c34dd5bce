#include "platform/rt/release.h"

#include <new>
#include <vector>

namespace zev {

namespace {
// The objects put aside to end, while an end runs on this thread (null when none does).
thread_local std::vector<std::shared_ptr<void>>* aside = nullptr;
}  // namespace

void endInTurn(std::shared_ptr<void> last) noexcept {
    if (aside) {
        try {
            aside->push_back(std::move(last));
        } catch (const std::bad_alloc&) {
            // No room to put it aside (the push left it as it was): it ends here, nested.
        }
        return;
    }
    std::vector<std::shared_ptr<void>> put;
    aside = &put;
    last.reset();
    while (!put.empty()) {
        std::shared_ptr<void> next = std::move(put.back());
        put.pop_back();
        next.reset();
    }
    aside = nullptr;
}

}  // namespace zev

#include "platform/rt/stack_guard.h"

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "platform/base/cp850.h"
#include "platform/rt/error.h"

namespace zev {

using namespace zev::literals;

namespace {

// Lowest usable address of this thread's stack plus the reserve kept for error handling
// (message box, unwinding); 0 when the system does not tell.
uintptr_t stackFloor() {
    thread_local uintptr_t floor = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return uintptr_t(0);
        void* base = nullptr;
        size_t size = 0;
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_destroy(&attr);
        if (!base || size == 0) return uintptr_t(0);
        const size_t reserve = size >= (4u << 20) ? (1u << 20) : size / 4;
        return reinterpret_cast<uintptr_t>(base) + reserve;
    }();
    return floor;
}

}  // namespace

void checkStackReserve(const char* operation) {
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t floor = stackFloor();
    if (floor != 0 && here < floor)
        throwError(EG_COMPLEXITY, 1260, "Ausdruck zu tief verschachtelt (Rekursion)"_cp, operation);
}

}  // namespace zev

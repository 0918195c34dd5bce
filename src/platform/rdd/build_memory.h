// Memory for the large buffers of an index build (keys, record numbers, sort items).
// Blocks of 2 MB and more are mapped on 2 MB boundaries and advised as huge pages: filling
// them then takes one page fault per 2 MB instead of one per 4 KB, and those first touches
// were most of the time a large sort took. Smaller blocks come from the ordinary heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zev::rdd {

template <class T>
struct BuildAllocator {
    using value_type = T;
    static constexpr size_t kHuge = size_t(2) << 20;

    BuildAllocator() = default;
    template <class U>
    BuildAllocator(const BuildAllocator<U>&) {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHuge) return std::allocator<T>().allocate(n);
        const size_t len = rounded(bytes);
        // One huge page more than needed, so an aligned start lies inside; the rest goes back.
        void* p = ::mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(p);
        const uintptr_t aligned = (start + kHuge - 1) & ~(uintptr_t(kHuge) - 1);
        if (aligned > start) ::munmap(p, aligned - start);
        if (const size_t tail = kHuge - (aligned - start)) ::munmap(reinterpret_cast<void*>(aligned + len), tail);
        ::madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);  // only advice: may be refused
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* p, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHuge) return std::allocator<T>().deallocate(p, n);
        ::munmap(p, rounded(bytes));
    }

    // An element made by resize() is left as it is, not zeroed: a build writes every element
    // before it reads it, so its memory is first touched where it is written (on the threads
    // that compute the keys), not all at once by the thread that makes room.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const BuildAllocator<U>&) const {
        return true;
    }

private:
    static size_t rounded(size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }
};

template <class T>
using BuildVector = std::vector<T, BuildAllocator<T>>;

}  // namespace zev::rdd

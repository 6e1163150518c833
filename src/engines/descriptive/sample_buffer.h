#pragma once
// The values of a sample as the data table holds them (doubles; every statistic is computed in
// long double from them). A large sample lives in memory the system may back with huge pages:
// filling tens of millions of values then costs a few page faults instead of one per 4 KiB. A
// resize leaves the new values unset: the pages are first touched by whatever writes them.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorel::desc {

template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    // Buffers from this size on are aligned to, and advised as, huge pages.
    static constexpr std::size_t kLarge = std::size_t{4} << 20;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kLarge) ::operator delete(p);
        else std::free(p);
    }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const { return true; }
};

using Sample = std::vector<double, LargeBufferAllocator<double>>;

} // namespace quorel::desc

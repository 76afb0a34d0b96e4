// Counts heap allocations made through operator new, so a benchmark or a test can tell how many a
// frame makes (the goal is none). Include in exactly one source file of a program. Every form of
// new and delete is replaced, so that all of them pair with malloc and free (which a sanitizer
// checks).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};

namespace allocation_counter {
inline void* take(std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
inline void* takeAligned(std::size_t n, std::align_val_t align) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(a, (n + a - 1) / a * a);
}
inline void* orThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace allocation_counter

void* operator new(std::size_t n) { return allocation_counter::orThrow(allocation_counter::take(n)); }
void* operator new[](std::size_t n) { return allocation_counter::orThrow(allocation_counter::take(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocation_counter::take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocation_counter::take(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    return allocation_counter::orThrow(allocation_counter::takeAligned(n, a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocation_counter::orThrow(allocation_counter::takeAligned(n, a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocation_counter::takeAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocation_counter::takeAligned(n, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

/*
 * Replaces global new and delete with malloc and free, counting allocation requests atomically.
 */
#include "modules/dealing/bench/benchkit.h"

#include <cstdlib>
#include <new>

std::atomic<long> benchkit::allocations{0};

void* operator new(std::size_t size)
{
    ++benchkit::allocations;
    // Size 0 becomes 1, since malloc(0) may return null and would throw here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

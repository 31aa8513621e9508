// Replaces malloc, calloc, realloc and free of the benchmark program (the
// shared libraries it loads resolve them here too) and passes each on to the
// C library; operator new counts itself and allocates through malloc.
#include "core/bench/common/alloccount.h"

#include <atomic>
#include <cstddef>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {
std::atomic<long long> g_news{0};
std::atomic<long long> g_mallocs{0};

void* newBlock(std::size_t size)
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* block = malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
} // namespace

fxbench::AllocCounts fxbench::allocCounts()
{
    return {g_news.load(std::memory_order_relaxed), g_mallocs.load(std::memory_order_relaxed)};
}

extern "C" {
void* malloc(std::size_t size)
{
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

void free(void* block)
{
    __libc_free(block);
}
}

void* operator new(std::size_t size)
{
    return newBlock(size);
}
void* operator new[](std::size_t size)
{
    return newBlock(size);
}
void operator delete(void* block) noexcept
{
    free(block);
}
void operator delete[](void* block) noexcept
{
    free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    free(block);
}

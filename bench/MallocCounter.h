// Counts every heap allocation of a benchmark program, on every thread and
// from every library (SDL's, the X library's, the program's own operator
// new): the C library's allocation functions are replaced by ones that count
// and go on to the C library's own. The program's definitions come first in
// the dynamic linker's search, so the shared libraries call them too.
// Include this in exactly one file of a benchmark program, and not with
// AllocationCounter.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

inline std::atomic<uint64_t> gMallocs{0};

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size)
{
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

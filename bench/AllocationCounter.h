// Counts the heap allocations of a benchmark program, so that a benchmark can
// report them per frame: the program's global operator new and delete are
// replaced. Include this in exactly one file of each benchmark program.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> gAllocations{0};
// The calling thread's own, for a benchmark whose program runs threads of
// its own meanwhile (the I/O-processor stand-in's).
inline thread_local uint64_t gThreadAllocations = 0;

// The replaced operators pair malloc with free themselves; GCC cannot see
// that through inlined standard-library code and warns of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++gAllocations;
    ++gThreadAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

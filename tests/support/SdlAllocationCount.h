#pragma once
// Counts SDL's own heap allocations (its malloc, calloc and realloc) while
// an object of this class lives: SDL's memory functions are wrapped around
// the ones it had, so blocks allocated before are freed as before. One at a
// time.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>

class CSdlAllocationCount {
public:
    CSdlAllocationCount()
    {
        SDL_GetMemoryFunctions(&s_malloc, &s_calloc, &s_realloc, &s_free);
        s_count = 0;
        SDL_SetMemoryFunctions([](size_t size) { return ++s_count, s_malloc(size); },
                               [](size_t count, size_t size) { return ++s_count, s_calloc(count, size); },
                               [](void* p, size_t size) { return ++s_count, s_realloc(p, size); },
                               [](void* p) { s_free(p); });
    }
    ~CSdlAllocationCount() { SDL_SetMemoryFunctions(s_malloc, s_calloc, s_realloc, s_free); }
    CSdlAllocationCount(const CSdlAllocationCount&) = delete;
    CSdlAllocationCount& operator=(const CSdlAllocationCount&) = delete;

    uint64_t Count() const { return s_count; }

private:
    static inline std::atomic<uint64_t> s_count{0};
    static inline SDL_malloc_func s_malloc = nullptr;
    static inline SDL_calloc_func s_calloc = nullptr;
    static inline SDL_realloc_func s_realloc = nullptr;
    static inline SDL_free_func s_free = nullptr;
};

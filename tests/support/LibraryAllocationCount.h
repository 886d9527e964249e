#pragma once
// The C library's malloc, calloc and realloc replaced, for a test program
// that counts every allocation of the process (every thread, every library
// it loads): each calls CountLibraryAllocation(), which the program
// defines, then goes on to the library's own, whose free takes back what
// they gave. Include this in exactly one file of the program, and not in
// the sanitizer tree, whose run-time keeps these functions to itself.
#include <cstddef>

void CountLibraryAllocation();

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

void* malloc(size_t size)
{
    CountLibraryAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    CountLibraryAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    CountLibraryAllocation();
    return __libc_realloc(pointer, size);
}
}

#pragma once
// Names a place in the program's code for a line on the error stream: the
// function that holds it and the distance into it when the module exports
// the function's name, else the module's file name and the distance from
// where the module was loaded ("flightgame+0x1a2b3c"), else the bare
// address. Written into the caller's buffer, cut to fit; it allocates only
// to demangle a name, and a failure there leaves the name as the module
// gives it, so a program out of memory can still say where it was.
#include <cstddef>

void DescribeCodeAddress(const void* address, char* text, size_t size);

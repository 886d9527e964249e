#pragma once
// A reference-counted bracket around disc access. The disc drive is shared
// with the streaming-audio module: the first of nested users makes the
// installed callback ask for the drive (flag 1), the last one hands it back
// (flag 0). Nested brackets cost one pair of calls only.
#include <cstdint>

using PFNIOAccessCallback = void (*)(uint8_t flag);

void BeginIOAccess();
// An end without a begin is a broken invariant: it asserts.
void EndIOAccess();
// Installs the callback (none by default; null removes it).
void SetIOAccessCallback(PFNIOAccessCallback callback);
// The nesting depth, for tests and diagnostics.
uint32_t GetIOAccessCount();

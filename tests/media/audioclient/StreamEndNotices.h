#pragma once
// The stream-end words the client passed on, in order: KeepNotice is the
// callback a test opens its streams with, and a test clears the list before
// it looks.
#include <cstdint>
#include <vector>

inline std::vector<uint32_t> g_notices;
inline void KeepNotice(uint32_t word) { g_notices.push_back(word); }

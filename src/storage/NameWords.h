#pragma once
// Hashing and comparing names eight bytes at a time, in line, for the
// indexes that look names up exactly as stored and never keep the hash
// beyond the run. Names are short: a word loop beats a byte loop and a
// call into the library.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/Utilities.h"

// The low bits (slot) and the high ones (tag) are both well mixed. The
// words (those name_words::ForEachWord hands out) are multiplied apart from
// each other; only an add and a rotation chain them.
inline uint64_t MixNameWord(uint64_t h, uint64_t word) { return std::rotl(h + word * 0xC2B2AE3D27D4EB4Full, 27); }
inline size_t FinishNameHash(uint64_t h, size_t length)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    h += length * kMultiplier;
    h ^= h >> 32;
    h *= kMultiplier;
    return static_cast<size_t>(h ^ (h >> 29));
}
inline size_t HashNameWords(std::string_view name)
{
    uint64_t h = 0;
    name_words::ForEachWord(name, [&h](uint64_t word) { h = MixNameWord(h, word); });
    return FinishNameHash(h, name.size());
}

// Whether the name at a (at least as long as b) begins with b; meant for a
// probe that has matched the whole hash already, so that the names are
// nearly always equal.
inline bool SameNameWords(const char* a, std::string_view b)
{
    const size_t length = b.size();
    if (length < 8) return std::memcmp(a, b.data(), length) == 0;
    uint64_t x = 0, y = 0, differ = 0;
    for (size_t i = 0; i + 8 <= length; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        differ |= x ^ y;
    }
    std::memcpy(&x, a + length - 8, 8);
    std::memcpy(&y, b.data() + length - 8, 8);
    return (differ | (x ^ y)) == 0;
}
inline bool SameNameWords(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && SameNameWords(a.data(), b);
}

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

// The low bits (slot) and the high ones (tag) are both well mixed. The
// words are multiplied apart from each other; only an add and a rotation
// chain them.
inline size_t HashNameWords(std::string_view name)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t kWordMultiplier = 0xC2B2AE3D27D4EB4Full;
    const char* p = name.data();
    const size_t length = name.size();
    uint64_t h = length * kMultiplier;
    uint64_t word = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::memcpy(&word, p + i, 8);
        h = std::rotl(h + word * kWordMultiplier, 27);
    }
    if (i < length) {
        // The last bytes: the final eight when there are as many, else the
        // few bytes alone.
        word = 0;
        if (length >= 8)
            std::memcpy(&word, p + length - 8, 8);
        else
            std::memcpy(&word, p, length);
        h = std::rotl(h + word * kWordMultiplier, 27);
    }
    h ^= h >> 32;
    h *= kMultiplier;
    return static_cast<size_t>(h ^ (h >> 29));
}

// Whether two names are equal; meant for a probe that has matched the whole
// hash already, so that the names are nearly always equal.
inline bool SameNameWords(std::string_view a, std::string_view b)
{
    const size_t length = a.size();
    if (length != b.size()) return false;
    if (length < 8) return std::memcmp(a.data(), b.data(), length) == 0;
    uint64_t x = 0, y = 0, differ = 0;
    for (size_t i = 0; i + 8 <= length; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        differ |= x ^ y;
    }
    std::memcpy(&x, a.data() + length - 8, 8);
    std::memcpy(&y, b.data() + length - 8, 8);
    return (differ | (x ^ y)) == 0;
}

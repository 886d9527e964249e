#pragma once
// The two 32-bit string hashes the engine keys its name tables by. Both take
// the characters as signed 8-bit numbers, start from 0, wrap at 32 bits and
// fold no case: callers normalise names first when case must not matter.
#include <cstdint>
#include <string>
#include <string_view>

// The PJW/ELF hash: h = (h << 4) + c; the top nibble, when set, is folded
// back in (h ^= g >> 24) and cleared. Tier 1 of every two-tier string hash.
uint32_t HashString(const char* text);
uint32_t HashString(const std::string& text);
uint32_t HashString(std::string_view text);

// h = h * 5 + c. Tier 2 of the two-tier string hashes; also the hash by which
// text values recognise "true"/"false" and game objects their built-in names.
uint32_t SecondaryHashString(const char* text);
uint32_t SecondaryHashString(const std::string& text);
uint32_t SecondaryHashString(std::string_view text);

// Both hashes of one text, in one pass.
struct SNameHash {
    uint32_t primary;
    uint32_t secondary;
};
SNameHash HashName(std::string_view text);

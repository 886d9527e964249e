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
// The same of the text with its capitals (A to Z) lower-cased, without
// making the lower-cased copy.
uint32_t SecondaryHashStringLowered(std::string_view text);

// Both hashes of one text, in one pass.
struct SNameHash {
    uint32_t primary;
    uint32_t secondary;
    bool operator==(const SNameHash&) const = default;
};
SNameHash HashName(std::string_view text);
// Both hashes of a name's key form (trimmed and lower-cased, as
// CNormalizedKey makes it), lower-cased character by character as they are
// hashed, without writing the form out: for lookups that need only the
// hashes.
SNameHash HashKey(std::string_view text);
// The same for a text known to hold no NUL, worked out in line.
inline SNameHash HashNameWithoutNul(std::string_view text);

// Both hashes step by step as their definitions go; the check behind
// HashNameWithoutNul.
SNameHash HashNameExactly(std::string_view text);

// Both hashes a character at a time (the character as a sign-extended
// number). The PJW step folds the top nibble of (h << 4) + c back in. That
// nibble is almost always the one h << 4 already had, which is known a step
// earlier: taking it from there shortens the chain that each character
// waits on from five operations to three. Whether the character's add
// carried into the nibble is noted on the side; when it ever did, Exact()
// is false and the caller works the hashes out again step by step.
struct SNameHashSteps {
    uint32_t primary = 0;
    uint32_t secondary = 0;
    uint32_t carried = 0;

    [[gnu::always_inline]] void Add(uint32_t value)
    {
        const uint32_t shifted = primary << 4;
        const uint32_t sum = shifted + value;
        carried |= sum ^ shifted;
        primary = sum ^ ((primary >> 20) & 0xF0u);
        secondary = secondary * 5u + value;
    }
    // Two characters a step, for characters 0..127 only; the chain each
    // waits on is shortened further. The top nibbles the two steps fold back
    // are, but for a carry, bits 24..27 and 20..23 of h, both known before
    // either add. Worked on h << 8, the first character goes in at bit 4 and
    // the second at bit 0; the first fold lands on bits 8..11 between the two
    // adds, the second on bits 4..7 after them. Bits 28..31 of h << 8 are
    // those that become the second step's top nibble: each add can carry
    // into them at most once, so they change, by one or two, exactly when
    // either fold taken early was wrong. firstTimes16 is first << 4, which
    // a caller that maps characters through a table reads from a second one.
    [[gnu::always_inline]] void AddPair(uint32_t first, uint32_t firstTimes16, uint32_t second)
    {
        const uint32_t folds = primary >> 16;
        const uint32_t shifted = primary << 8;
        const uint32_t twice = ((shifted + firstTimes16) ^ (folds & 0xF00u)) + second;
        carried |= twice ^ shifted;
        primary = twice ^ (folds & 0xF0u);
        secondary = (secondary * 5u + first) * 5u + second;
    }
    bool Exact() const { return (carried >> 28) == 0; }
    SNameHash Result() const { return {primary & 0x0FFFFFFFu, secondary}; }
};

inline SNameHash HashNameWithoutNul(std::string_view text)
{
    SNameHashSteps steps;
#pragma GCC unroll 4
    for (const char c : text) steps.Add(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c))));
    if (!steps.Exact()) [[unlikely]] return HashNameExactly(text);
    return steps.Result();
}
